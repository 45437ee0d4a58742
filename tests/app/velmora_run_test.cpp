// Runs the real executable the way a player, a bot or CI would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// What one finished run left behind. The exit code stays -1 when the pipe could not be opened or
// the shell did not exit normally, so no test mistakes that for a clean 0.
struct run_result {
    int exit_code = -1;
    std::string output;
};

// `env`: "NAME=value " settings for this run only.
run_result run_velmora(const std::string& args, const std::string& env = "") {
    // The shell parses this string, so `env` must end in a space and paths must hold none. The
    // redirect comes last and sends error output to wherever standard output goes by then,
    // normally the pipe, so tests can search both streams in one text.
    const std::string command = env + VELMORA_EXE + " " + args + " 2>&1";
    run_result r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
    // Comes after the pipe is drained: a child with much output would block on a full pipe if it
    // were waited for first.
    int status = pclose(pipe);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// An empty folder for one test. The process id keeps test processes running at the same time
// apart, and the removal clears what an earlier process with the same id left. Within one process
// the name alone separates tests, so each needs its own. Nothing here deletes the folder
// afterwards.
fs::path temp_dir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("velmora-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
// the text is on disk before the next run reads it.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The "xp", "yp", "zp" of the first TRS after `anchor` in a save dump.
bool dump_position(const std::string& dump, const std::string& anchor, double (&out)[3]) {
    size_t at = dump.find(anchor);
    if (at == std::string::npos) return false;
    // Each search goes on from the previous hit, so the keys must follow one another in this order
    // after the anchor. If one is missing the result is false and `out` may be partly filled.
    const char* keys[] = {"\"xp\": ", "\"yp\": ", "\"zp\": "};
    for (int i = 0; i < 3; ++i) {
        at = dump.find(keys[i], at);
        if (at == std::string::npos) return false;
        // Steps over the key so that strtod starts at the number; it stops by itself at the comma
        // or line end behind it.
        at += std::string(keys[i]).size();
        out[i] = std::strtod(dump.c_str() + at, nullptr);
    }
    return true;
}

}  // namespace

TEST(VelmoraRun, HelpListsTheFlags) {
    auto r = run_velmora("--help");
    EXPECT_EQ(r.exit_code, 0);
    for (const char* flag : {"--headless", "--fixed-step", "--frames", "--data-dir", "--screenshot",
                             "--script", "--dump-save", "--window", "--frame-times", "--debug-log"})
        EXPECT_NE(r.output.find(flag), std::string::npos) << flag;
}

TEST(VelmoraRun, HeadlessFramesExitCleanly) {
    // The frame limit ends the run by itself, so no script with a quit line is needed.
    auto dir = temp_dir("headless");
    auto r = run_velmora("--headless --frames 300 --data-dir " + dir.string());
    EXPECT_EQ(r.exit_code, 0) << r.output;
}

TEST(VelmoraRun, ASecondGameOnTheSameDataFolderSaysSoAndExits) {
    auto dir = temp_dir("locked");
    // What a running game holds: the folder's lock file.
    const int fd = ::open((dir / "velmora.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Takes the lock without waiting. It belongs to this one open of the file, so a separate open
    // of the same file conflicts with it, even from a child process of this test.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    auto second = run_velmora("--headless --frames 5 --data-dir " + dir.string());
    EXPECT_EQ(second.exit_code, 3) << second.output;
    EXPECT_NE(second.output.find("in use by another running game"), std::string::npos) << second.output;
    // The refused game must stop before it writes its own files into a folder that another one is
    // using.
    EXPECT_FALSE(fs::exists(dir / "prefs.json"));
    ::close(fd);
    // The lock file still exists here and only the lock is gone, so this run shows that a leftover
    // file does not keep the game out.
    EXPECT_EQ(run_velmora("--headless --frames 5 --data-dir " + dir.string()).exit_code, 0);
    fs::remove_all(dir);
}

// Every frame's time in order after the header, and a file that cannot be
// written is a failed run, not a silent one.
TEST(VelmoraRun, FrameTimesListEveryFrame) {
    auto dir = temp_dir("frame-times");
    auto r = run_velmora("--headless --frames 40 --data-dir " + dir.string() + " --frame-times " +
                         (dir / "t.csv").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::ifstream in(dir / "t.csv");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "frame,ms");
    // Rows are numbered from 0 without gaps, so 40 frames end at row 39 and leave the counter at
    // 40.
    int frame = 0;
    while (std::getline(in, line)) {
        const size_t comma = line.find(',');
        ASSERT_NE(comma, std::string::npos) << line;
        EXPECT_EQ(line.substr(0, comma), std::to_string(frame)) << line;
        const double ms = std::strtod(line.c_str() + comma + 1, nullptr);
        EXPECT_TRUE(ms >= 0.0 && ms < 10000.0) << line;
        ++frame;
    }
    EXPECT_EQ(frame, 40);

    // The folders on this path were never made, so opening the file fails even for a root user,
    // whom a read-only file would not stop.
    r = run_velmora("--headless --frames 5 --data-dir " + dir.string() + " --frame-times " +
                    (dir / "no" / "such" / "t.csv").string());
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("cannot write the frame times"), std::string::npos) << r.output;
}

TEST(VelmoraRun, DebugLogCountsTheDrawCallsOfEveryFrame) {
    auto dir = temp_dir("debug-log");
    auto r = run_velmora("--headless --frames 3 --debug-log --data-dir " + dir.string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_NE(r.output.find("[debug] frame " + std::to_string(frame) + ": "), std::string::npos)
            << r.output;
    EXPECT_NE(r.output.find(" draw calls, "), std::string::npos) << r.output;
    // The same run without the flag, to show that the counts appear only when asked for.
    r = run_velmora("--headless --frames 3 --data-dir " + dir.string());
    EXPECT_EQ(r.output.find("draw calls"), std::string::npos) << r.output;
}

TEST(VelmoraRun, ScriptPressesTheStartButtonHeadless) {
    auto dir = temp_dir("script");
    // The privacy panel has to be accepted before the start button can be pressed. There is no
    // frame limit, so the quit line is what ends the run.
    write_text(dir / "s.txt",
               "at 0.3 press start/privacy/accept\nat 0.5 press start/start_game\nat 1 quit\n");
    auto r = run_velmora("--headless --data-dir " + dir.string() + " --script " + (dir / "s.txt").string());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("StartGame"), std::string::npos) << r.output;
}

// The start button waits behind the privacy panel until the policy is accepted.
TEST(VelmoraRun, StartWaitsForThePrivacyPolicy) {
    auto dir = temp_dir("privacy");
    // The folder is fresh, so no earlier acceptance is remembered, and the script leaves the
    // accept press out on purpose. The press on the start button then finds nothing to press,
    // which makes the run exit with 1 and name the button.
    write_text(dir / "s.txt", "at 0.5 press start/start_game\nat 1 quit\n");
    auto r = run_velmora("--headless --data-dir " + dir.string() + " --script " + (dir / "s.txt").string());
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("start/start_game"), std::string::npos) << r.output;
}

// Start to a running game and back to disk: the world is built, the HUD
// answers, Z writes the save, the dump reads it, and the next start loads it
// with the policy remembered.
TEST(VelmoraRun, NewGameSavesWithZAndTheNextStartLoadsIt) {
    auto dir = temp_dir("e2e");
    // The pause between the start press and the first HUD press leaves the world time to be built.
    // The settings window is closed again before the save key is pressed.
    write_text(dir / "new.txt",
               "at 0.3 press start/privacy/accept\n"
               "at 0.6 press start/start_game\n"
               "at 5 press game/panel/settings\n"
               "at 5.4 press game/settings/window/close\n"
               "at 6 key Z\n"
               "at 7 quit\n");
    auto r = run_velmora("--headless --data-dir " + dir.string() + " --script " + (dir / "new.txt").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("world built"), std::string::npos) << r.output;
    ASSERT_TRUE(fs::exists(dir / "save.sav")) << r.output;

    auto dump = run_velmora("--dump-save " + (dir / "save.sav").string());
    ASSERT_EQ(dump.exit_code, 0) << dump.output;
    // Nothing is bought or sold in this script, so the dump must still show the money a new game
    // begins with.
    EXPECT_NE(dump.output.find("\"money\": 1000"), std::string::npos) << dump.output;
    // A dump that cannot be written out is a failure.
    EXPECT_EQ(run_velmora("--dump-save " + (dir / "save.sav").string() + " >/dev/full").exit_code, 3);
    EXPECT_NE(dump.output.find("\"PlayerOutData\""), std::string::npos) << dump.output;

    // Loaded: on foot again (boarding needs the player beside the ship,
    // which the controller's ship round covers), and saving again works.
    write_text(dir / "load.txt",
               "at 0.3 press start/start_game\n"
               "at 4 key Z\n"
               "at 5 quit\n");
    r = run_velmora("--headless --data-dir " + dir.string() + " --script " + (dir / "load.txt").string());
    // The load script has no accept press. Had the policy been forgotten, the start button would
    // be unreachable and this run would exit with 1.
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("world built"), std::string::npos) << r.output;
}

// On foot in the loaded game: W walks the character over the planet, and Z
// saves where it went (measured from the ship, which stays put).
TEST(VelmoraRun, WalkingWithWMovesThePlayerInTheSave) {
    auto dir = temp_dir("walk");
    // The first run only starts and saves, which gives the positions to measure from. The second
    // run uses the same folder and so continues from this save.
    write_text(dir / "new.txt",
               "at 0.3 press start/privacy/accept\n"
               "at 0.6 press start/start_game\n"
               "at 6 key Z\n"
               "at 6.5 quit\n");
    auto r = run_velmora("--headless --data-dir " + dir.string() + " --script " + (dir / "new.txt").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    auto before = run_velmora("--dump-save " + (dir / "save.sav").string());
    ASSERT_EQ(before.exit_code, 0) << before.output;

    // W is held from 4 to 6 on the game clock, and the save follows a second after it is released.
    write_text(dir / "walk.txt",
               "at 0.3 press start/start_game\n"
               "at 4 hold W 2\n"
               "at 7 key Z\n"
               "at 7.5 quit\n");
    r = run_velmora("--headless --data-dir " + dir.string() + " --script " + (dir / "walk.txt").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("world built"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
    auto after = run_velmora("--dump-save " + (dir / "save.sav").string());
    ASSERT_EQ(after.exit_code, 0) << after.output;

    double p0[3], s0[3], p1[3], s1[3];
    ASSERT_TRUE(dump_position(before.output, "\"PlayerOutData\"", p0)) << before.output;
    ASSERT_TRUE(dump_position(before.output, "\"CurSpaceshipState\"", s0)) << before.output;
    ASSERT_TRUE(dump_position(after.output, "\"PlayerOutData\"", p1)) << after.output;
    ASSERT_TRUE(dump_position(after.output, "\"CurSpaceshipState\"", s1)) << after.output;
    double moved = 0.0;
    for (int i = 0; i < 3; ++i) {
        // Compares the player's offset from the ship in both saves, so a shift common to both
        // cancels. With a ship at 100 and a player at 103 before, then 50 and 61 after, this is 11
        // - 3 = 8.
        const double d = (p1[i] - s1[i]) - (p0[i] - s0[i]);
        moved += d * d;
    }
    moved = std::sqrt(moved);
    // Two seconds at 4 m/s come to about 8 m. The limits of 4 and 12 leave half of that on either
    // side, and the distance is measured in a straight line, not along the ground.
    EXPECT_GT(moved, 4.0) << "two seconds of walking at 4 m/s";
    EXPECT_LT(moved, 12.0);
}

// The HUD's world screens in the running game: the star map opens and
// closes, the crafting list makes the suit module a new game can afford,
// and Z writes it to disk.
TEST(VelmoraRun, StarMapAndCraftingFromTheHudEndInTheSave) {
    auto dir = temp_dir("craft");
    // Each screen is closed before the next one opens. The crafting step takes row 0 of the list,
    // so the test depends on which item the list shows first.
    write_text(dir / "s.txt",
               "at 0.3 press start/privacy/accept\n"
               "at 0.6 press start/start_game\n"
               "at 5 press game/panel/space_map\n"
               "at 5.5 press game/space_map/center\n"
               "at 6 press game/space_map/close\n"
               "at 6.5 press game/panel/inventory\n"
               "at 7 press inventory/close\n"
               "at 7.5 press game/panel/crafting\n"
               "at 8 press inventory/create_item_list/window/scroll/list/0\n"
               "at 8.5 press inventory/create_tech/window/create\n"
               "at 9 press inventory/close\n"
               "at 9.5 key Z\n"
               "at 10 quit\n");
    auto r = run_velmora("--headless --data-dir " + dir.string() + " --script " + (dir / "s.txt").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_TRUE(fs::exists(dir / "save.sav")) << r.output;

    auto dump = run_velmora("--dump-save " + (dir / "save.sav").string());
    ASSERT_EQ(dump.exit_code, 0) << dump.output;
    // The crafted spare oxygen tank, and what it cost: 3 of the 20 beryllium, 2 of the 20 steel.
    EXPECT_NE(dump.output.find("\"oxygen_addiional\""), std::string::npos) << dump.output;
    // 20 - 3 = 17 beryllium and 20 - 2 = 18 steel. The texts may match anywhere in the dump, and a
    // change to the starting stock or to the recipe changes both the numbers and this test.
    EXPECT_NE(dump.output.find("\"count\": 17"), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("\"count\": 18"), std::string::npos) << dump.output;
}

// Building by script: found a base, place ten floors at the aim point,
// delete one, save; the next start builds the nine saved blocks again.
TEST(VelmoraRun, ScriptedBaseKeepsItsBlocksOverAReload) {
    auto dir = temp_dir("base");
    std::string s =
        "at 0.3 press start/privacy/accept\n"
        "at 0.6 press start/start_game\n"
        "at 3.5 hold Right 0.4\n"  // the start faces a bush; build on open ground
        "at 5 press game/player_controls/control_panel/game/build\n"
        "at 5.3 press base_building/create_base/window/yes\n"
        "at 5.6 press base_building/base_name/window/create\n"
        "at 6 press base_building/chose_block/window/scroll/list/0\n";
    // Presses at 6.5, 6.7 and so on up to 8.3 for the tenth floor, all before the switch to
    // deleting at 8.6. More floors or a wider step would run into that switch.
    for (int i = 0; i < 10; ++i)
        s += "at " + std::to_string(6.5 + 0.2 * i) +
             " press game/player_controls/control_panel/building/build/place\n";
    // Deleting is a mode of its own: enter it, delete one block, go back to building, and close
    // building before the save key is pressed.
    s += "at 8.6 press game/player_controls/control_panel/building/build/deleting\n"
         "at 9 press game/player_controls/control_panel/building/deleting/delete\n"
         "at 9.3 press game/player_controls/control_panel/building/deleting/back\n"
         "at 9.6 press game/player_controls/control_panel/building/build/close\n"
         "at 10 key Z\n"
         "at 10.5 quit\n";
    write_text(dir / "build.txt", s);
    auto r =
        run_velmora("--headless --data-dir " + dir.string() + " --script " + (dir / "build.txt").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
    // Counts how often the key occurs in the dump, which equals the number of blocks as long as
    // each saved block writes it once.
    auto count_blocks = [](const std::string& dump) {
        int n = 0;
        for (size_t at = dump.find("\"BaseBlock\""); at != std::string::npos;
             at = dump.find("\"BaseBlock\"", at + 1))
            ++n;
        return n;
    };
    auto dump = run_velmora("--dump-save " + (dir / "save.sav").string());
    ASSERT_EQ(dump.exit_code, 0) << dump.output;
    // Ten placed less one deleted leaves nine.
    EXPECT_EQ(count_blocks(dump.output), 9) << dump.output;
    EXPECT_NE(dump.output.find("\"BaseInfo\""), std::string::npos);
    // Ten floors of one steel each out of the twenty; the deleted one is not refunded.
    EXPECT_NE(dump.output.find("\"count\": 10"), std::string::npos) << dump.output;

    write_text(dir / "load.txt",
               "at 0.3 press start/start_game\n"
               "at 6 key Z\n"
               "at 6.5 quit\n");
    r = run_velmora("--headless --data-dir " + dir.string() + " --script " + (dir / "load.txt").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The quote and colon in front of the number keep a count such as 19 from matching as 9.
    EXPECT_NE(r.output.find("': 9 blocks built"), std::string::npos) << r.output;
    auto again = run_velmora("--dump-save " + (dir / "save.sav").string());
    EXPECT_EQ(count_blocks(again.output), 9) << again.output;
    // Compares only the first 2000 characters from the bases key on, because other parts of the
    // save may differ between the two runs. If the key were missing, substr would throw and the
    // test would fail.
    EXPECT_EQ(again.output.substr(again.output.find("\"bases\"")).substr(0, 2000),
              dump.output.substr(dump.output.find("\"bases\"")).substr(0, 2000))
        << "the blocks stay where they were placed";
}

TEST(VelmoraRun, MalformedScriptNamesItsLine) {
    auto dir = temp_dir("badscript");
    write_text(dir / "s.txt", "at 1 quit\nat 2 fly away\n");
    auto r = run_velmora("--headless --script " + (dir / "s.txt").string());
    // A script that cannot be read exits with 2, apart from the 1 of a script whose press fails
    // while running.
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.output.find("s.txt:2: unknown command 'fly'"), std::string::npos) << r.output;
}

TEST(VelmoraRun, ABrokenNewGameFileStopsTheStart) {
    // Whoever starts the tests must set this variable; without it the test fails instead of being
    // skipped.
    const char* source = std::getenv("VELMORA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    auto dir = temp_dir("badnewgame");
    // The whole data folder is copied, so the shipped files stay untouched and the one edited
    // value is the only thing wrong with the copy.
    fs::copy(fs::path(source) / "data", dir / "data", fs::copy_options::recursive);
    const fs::path file = dir / "data" / "settings" / "new_game.json";
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = text.find("\"steel\"");
    // Guards the test itself: if the file stops naming steel, the failure shows up here and not as
    // a game that starts normally.
    ASSERT_NE(at, std::string::npos);
    // 7 is the length of the word with its two quotes. Only the first occurrence changes, and one
    // bad name is enough to stop the start.
    text.replace(at, 7, "\"stele\"");
    write_text(file, text);
    // The variable makes the game read the edited copy, while its save goes to a separate folder
    // beside it. The trailing space separates the setting from the program's path.
    const auto r = run_velmora("--headless --frames 5 --data-dir " + (dir / "save").string(),
                               "VELMORA_DATA_DIR=" + (dir / "data").string() + " ");
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("new_game.json:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("raw_material: 'stele' is not a"), std::string::npos) << r.output;
}

// Every broken file is listed in one start, and the game does not run on.
TEST(VelmoraRun, BrokenDataFilesAreAllListedAndStopTheStart) {
    const char* source = std::getenv("VELMORA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    auto dir = temp_dir("baddata");
    fs::copy(fs::path(source) / "data", dir / "data", fs::copy_options::recursive);
    // Replaces the first occurrence only, so the text searched for decides which record gets
    // broken. A failed assertion inside leaves just this lambda; the test goes on with the
    // remaining edits and is still marked as failed.
    auto edit = [&](const fs::path& file, const std::string& from, const std::string& to) {
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << ": " << from;
        text.replace(at, from.size(), to);
        write_text(file, text);
    };
    // A repeated key, an unknown language, a missing field, a broken shader.
    edit(dir / "data" / "sounds" / "sounds.json", "{\n", "{\n  \"music\": [],\n");
    edit(dir / "data" / "shaders" / "unlit.glsl", "//@ property _Color color", "//@ propety _Color color");
    edit(dir / "data" / "settings" / "game.json", "\"auto\"", "\"xx\"");
    // The first terrain_height in the file belongs to the record shape_hills, which is why the
    // message below names that one.
    edit(dir / "data" / "terrain" / "terrain_presets.json", "\"terrain_height\"", "\"terrain_heigth\"");
    // Out of range, an unknown field, a clip of no length.
    edit(dir / "data" / "ship" / "weapons.json", "\"speed\": 600", "\"speed\": 0");
    // The extra field goes onto the existing line, so the line number expected below stays that of
    // the shipped file.
    edit(dir / "data" / "universe" / "asteroids.json", "\"radius\": 9,", "\"radius\": 9, \"shine\": 1,");
    edit(dir / "data" / "animations" / "dead_screen.json", "\"length\": 4.2", "\"length\": 0");
    // One run for all seven edits. A loader that stopped at its first problem would leave some of
    // the expectations below unmet.
    const auto r = run_velmora("--headless --frames 5 --data-dir " + (dir / "save").string(),
                               "VELMORA_DATA_DIR=" + (dir / "data").string() + " ");
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("sounds.json:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("duplicate key"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("language: 'xx' has no texts"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("terrain_presets.json:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("record 'shape_hills': terrain_height: missing"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("unlit.glsl:3: unknown directive 'propety'"), std::string::npos) << r.output;
    // The line number and record id come from the shipped data, so adding lines or moving records
    // above this one means updating the text here. The same holds for the other numbered messages.
    EXPECT_NE(r.output.find("weapons.json:8: record 'bullets/blaster_bolt': speed: must be from 1 to 10000"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("asteroids.json:5: record 'asteroid_iron': shine: unknown field"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("dead_screen.json:5: record 'dead': length: must be above 0"), std::string::npos)
        << r.output;
    fs::remove_all(dir);
}

TEST(VelmoraRun, ScriptPressOnAMissingButtonFails) {
    auto dir = temp_dir("nobutton");
    // The quit at 3 would end the run with 0, so the exit code of 1 can only come from the press.
    write_text(dir / "s.txt", "at 0.2 press start/no_such_button\nat 3 quit\n");
    auto r = run_velmora("--headless --data-dir " + dir.string() + " --script " + (dir / "s.txt").string());
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("start/no_such_button"), std::string::npos) << r.output;
}

// The start screen in a real window (Xvfb from the test script, or SDL's
// offscreen driver): the screenshot must show something, not one colour.
TEST(VelmoraRun, WindowedStartScreenScreenshotIsNotBlank) {
    auto dir = temp_dir("window");
    const fs::path shot = dir / "start.png";
    auto r = run_velmora("--frames 30 --window 480x320 --data-dir " + dir.string() + " --screenshot " +
                         shot.string());
    // Skips only when the game says it could not open a window. Any other failure goes on to the
    // assertion below.
    if (r.exit_code != 0 && r.output.find("cannot open a window") != std::string::npos)
        GTEST_SKIP() << "no display of any kind: " << r.output;
    ASSERT_EQ(r.exit_code, 0) << r.output;
    int w = 0, h = 0, channels = 0;
    // Asks for 3 channels whatever the file holds, so a pixel is always three bytes in the buffer;
    // `channels` receives the file's own count.
    unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr) << "no PNG at " << shot;
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 320);
    std::set<unsigned> colours;
    // Looks at every seventh pixel, about 22000 of the 153600, and packs each into one number, so
    // red 1, green 2, blue 3 becomes 0x010203. The set then holds the distinct colours.
    for (int i = 0; i < w * h; i += 7)
        colours.insert(pixels[3 * i] << 16 | pixels[3 * i + 1] << 8 | pixels[3 * i + 2]);
    stbi_image_free(pixels);
    EXPECT_GT(colours.size(), 50u) << "the screenshot is (nearly) one colour";
    // Optional copy for looking at by hand. The folder has to exist already, since copy_file does
    // not create it; an older picture there is overwritten.
    if (const char* keep = std::getenv("VELMORA_KEEP_SCREENSHOTS"))
        fs::copy_file(shot, fs::path(keep) / "start.png", fs::copy_options::overwrite_existing);
}

// A script steps the fixed game clock in a window too: firing the beam at
// the plant in front until it is harvested, then walking and turning with
// held keys, ends in the same save as headless; a run without the beam shows
// that the harvest really happened.
TEST(VelmoraRun, AScriptEndsTheSameInAWindowAsHeadless) {
    auto dir = temp_dir("fixed");
    // The keys overlap on purpose: W is down from 14.5 to 16.5 and right from 15 to 16.3, so the
    // character walks and turns together. Up follows alone, and all are released before the save
    // at 18.
    const std::string walk =
        "at 14.5 hold W 2\n"
        "at 15 hold right 1.3\n"
        "at 17 hold up 0.5\n"
        "at 18 key Z\n"
        "at 18.5 quit\n";
    const std::string start =
        "at 0.3 press start/privacy/accept\n"
        "at 0.6 press start/start_game\n";
    // The beam runs from 8 to 14 and ends before the walk begins. Both scripts share the same walk
    // at the same times, so the beam is the only difference between them.
    write_text(dir / "mine.txt", start + "at 8 hold F 6\n" + walk);
    write_text(dir / "walk.txt", start + walk);
    // Every new game draws its own user_id; the rest must match.
    const auto run = [&](const std::string& mode, const std::string& script, std::string& dump) {
        // Gives each combination its own fresh folder, since a save left by one run would be
        // loaded by the next. Six characters after the dashes yield headlemine.txt, headlewalk.txt
        // and windowmine.txt.
        const fs::path data = dir / (mode.substr(2, 6) + script);
        fs::create_directories(data);
        auto r = run_velmora(mode + " --data-dir " + data.string() + " --script " + (dir / script).string());
        // False means only that there is no display. Other failures are recorded by the
        // expectations below and the function still returns true.
        if (r.exit_code != 0 && r.output.find("cannot open a window") != std::string::npos) return false;
        EXPECT_EQ(r.exit_code, 0) << r.output;
        auto d = run_velmora("--dump-save " + (data / "save.sav").string());
        EXPECT_EQ(d.exit_code, 0) << d.output;
        dump = d.output;
        const size_t id = dump.find("\"user_id\": \"");
        EXPECT_NE(id, std::string::npos);
        // 12 is the length of the key with its quotes, colon, space and opening quote, so the ten
        // characters overwritten are the id itself.
        if (id != std::string::npos) dump.replace(id + 12, 10, "##########");
        return true;
    };
    std::string headless, windowed, unmined;
    ASSERT_TRUE(run("--headless", "mine.txt", headless));
    ASSERT_TRUE(run("--headless", "walk.txt", unmined));
    // Counts the material entries in a save. The harvest has to show up as more entries than in
    // the run without the beam; a larger amount in an existing entry would not be noticed.
    const auto stacks = [](const std::string& dump) {
        size_t n = 0;
        for (size_t at = dump.find("\"raw_material_type\""); at != std::string::npos;
             at = dump.find("\"raw_material_type\"", at + 1))
            ++n;
        return n;
    };
    EXPECT_GT(stacks(headless), stacks(unmined)) << "the beam harvested nothing:\n" << headless;
    // Runs last, so the harvest check above has already been made on a machine without a display.
    if (!run("--window 480x320", "mine.txt", windowed)) GTEST_SKIP() << "no display of any kind";
    // Compares the complete dumps, so a difference in any saved value fails here, not just one in
    // position or inventory.
    EXPECT_EQ(headless, windowed);
}
