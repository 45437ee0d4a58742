/*
 * Runs the save file handling against a real directory and checks what ends up on disk. A fixture
 * gives each test a fresh directory; the tests put bytes there through the save class or a plain
 * stream, then load or read them back. Time is an argument of the save call, so the cooldown is
 * tested with plain numbers and no waiting. Failures that are hard to bring about are forced
 * through setters on the save object, a FIFO or a folder in the way.
 */
#include "save/save_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "save/save_codec.h"
#include "save_samples.h"

namespace fs = std::filesystem;

namespace {

class save_file_test : public ::testing::Test {
protected:
    // mkdtemp() replaces the X's in place, so the pattern has to be a writable array. A fatal
    // failure here makes GoogleTest skip the test body, so no test runs with an empty dir.
    void SetUp() override {
        char pattern[] = "/tmp/velmora-save-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    // Loads through a new object, so the answer comes from the disk and not from what the object
    // under test remembers. A failed load counts as a test failure and gives -1, which no test
    // here stores as money.
    std::int32_t money_on_disk() {
        auto r = save::save_file(dir).LoadGameData();
        EXPECT_EQ(r.status, save::load_status::loaded) << r.error;
        return r.game ? r.game->money : -1;
    }

    fs::path dir;
};

}  // namespace

TEST_F(save_file_test, saves_within_the_cooldown_are_dropped_not_queued) {
    save::save_file file(dir);
    auto game = save_samples::new_game();
    game->money = 1;
    EXPECT_EQ(file.SaveGameData(*game, 10.0).outcome, save::save_outcome::written);
    game->money = 2;
    // 2.9 after the write at 10.0: still inside the cooldown, which the checks below place at
    // exactly 3.
    EXPECT_EQ(file.SaveGameData(*game, 12.9).outcome, save::save_outcome::dropped);
    EXPECT_EQ(money_on_disk(), 1);
    EXPECT_FALSE(file.can_save(12.99));
    // Nothing was queued: the dropped request does not write later by itself.
    EXPECT_EQ(money_on_disk(), 1);
    // Accepted at 10.0 + 3, so the dropped request at 12.9 did not start the cooldown again;
    // otherwise it would last until 15.9.
    EXPECT_EQ(file.SaveGameData(*game, 13.0).outcome, save::save_outcome::written);
    EXPECT_EQ(money_on_disk(), 2);
    // A save the game cannot do without is written inside the cooldown, and
    // starts it again.
    game->money = 3;
    EXPECT_EQ(file.SaveGameData(*game, 14.0, true).outcome, save::save_outcome::written);
    EXPECT_EQ(money_on_disk(), 3);
    // Only 2.9 after the forced write at 14.0. Counted from the write at 13.0 the cooldown would
    // have ended at 16.0 and a save would be allowed.
    EXPECT_FALSE(file.can_save(16.9));
    EXPECT_FALSE(fs::exists(dir / ("save.sav.tmp" + std::to_string(::getpid()))));
}

TEST_F(save_file_test, load_and_remove) {
    save::save_file file(dir);
    EXPECT_EQ(file.LoadGameData().status, save::load_status::no_file);
    file.RemoveSave();  // no file: nothing happens
    EXPECT_TRUE(fs::is_empty(dir));

    auto game = save_samples::rich_game();
    ASSERT_EQ(file.SaveGameData(*game, 0).outcome, save::save_outcome::written);
    auto loaded = file.LoadGameData();
    ASSERT_EQ(loaded.status, save::load_status::loaded) << loaded.error;
    // Compares pointers: the inventory in slot 2 and that of the first ship must come back as one
    // object. Two equal copies would drift apart once either changes.
    EXPECT_EQ(loaded.game->inventorys[2], loaded.game->spaceships[0]->GetInventory());

    file.RemoveSave();
    EXPECT_FALSE(fs::exists(file.path()));
    EXPECT_EQ(file.LoadGameData().status, save::load_status::no_file);
}

TEST_F(save_file_test, unreadable_files_are_kept_aside_under_new_names) {
    save::save_file file(dir);
    // One earlier bad file is already kept aside; it must not be overwritten.
    write(dir / "save.sav.unreadable-1", "first");
    const auto not_a_game = save::write_save(*save_samples::new_game());
    struct bad_file {
        std::string bytes;
        const char* error;
    };
    const bad_file cases[] = {
        {"garbage", "no stream header"},
        {std::string(not_a_game.begin(), not_a_game.begin() + 100), "unexpected end of file"},
    };
    int expected_number = 2;
    for (const bad_file& c : cases) {
        write(file.path(), c.bytes);
        auto r = file.LoadGameData();
        EXPECT_EQ(r.status, save::load_status::unreadable);
        EXPECT_FALSE(r.game);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        // Number 1 is taken, so the first case is kept as 2 and the second as 3.
        EXPECT_EQ(r.kept_as, dir / ("save.sav.unreadable-" + std::to_string(expected_number++)));
        EXPECT_EQ(read(r.kept_as), c.bytes);
        EXPECT_FALSE(fs::exists(file.path()));  // the next start makes a new game
    }
    EXPECT_EQ(read(dir / "save.sav.unreadable-1"), "first");
}

TEST_F(save_file_test, a_bad_file_that_cannot_be_moved_is_never_written_over) {
    write(dir / "save.sav", "garbage");
    save::save_file file(dir);
    file.set_keep_aside_fails(true);
    auto r = file.LoadGameData();
    EXPECT_EQ(r.status, save::load_status::unreadable);
    EXPECT_TRUE(r.kept_as.empty());
    ASSERT_EQ(r.left_in_place, std::vector<fs::path>{dir / "save.sav"});
    // The load itself picks the alternate name, so a later save through this object goes there.
    EXPECT_EQ(file.path(), dir / "save.sav.alt-1");
    auto game = save_samples::new_game();
    game->money = 7;
    ASSERT_EQ(file.SaveGameData(*game, 0).outcome, save::save_outcome::written);
    EXPECT_EQ(read(dir / "save.sav"), "garbage");

    // The next start plays on from the alternate name, the bad file still untouched.
    save::save_file next(dir);
    // The setting belongs to one object. Without it here, this load could move save.sav aside and
    // the check on its content would fail.
    next.set_keep_aside_fails(true);
    auto again = next.LoadGameData();
    ASSERT_EQ(again.status, save::load_status::loaded) << again.error;
    EXPECT_EQ(again.game->money, 7);
    EXPECT_EQ(next.path(), dir / "save.sav.alt-1");
    EXPECT_EQ(read(dir / "save.sav"), "garbage");

    // With every name holding a bad file nothing is written at all.
    for (int n = 1; n <= save::k_max_alternate_slots; ++n)
        write(dir / ("save.sav.alt-" + std::to_string(n)), "bad");
    save::save_file full(dir);
    full.set_keep_aside_fails(true);
    EXPECT_EQ(full.LoadGameData().status, save::load_status::unreadable);
    EXPECT_EQ(full.SaveGameData(*game, 0).outcome, save::save_outcome::failed);
    EXPECT_EQ(read(dir / "save.sav"), "garbage");
    EXPECT_EQ(read(dir / "save.sav.alt-1"), "bad");
}

TEST_F(save_file_test, a_fifo_in_place_of_the_save_is_refused_without_waiting) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the browser build's file systems have no FIFOs";
#endif
    ASSERT_EQ(::mkfifo((dir / "save.sav").c_str(), 0600), 0);
    save::save_file file(dir);
    auto r = file.LoadGameData();  // would hang on a blocking open
    EXPECT_EQ(r.status, save::load_status::unreadable);
    EXPECT_NE(r.error.find("not a regular file"), std::string::npos) << r.error;
    EXPECT_FALSE(r.kept_as.empty());
    EXPECT_EQ(file.path(), dir / "save.sav");
}

TEST_F(save_file_test, a_failed_write_is_reported_and_keeps_the_old_file) {
    save::save_file file(dir);
    auto game = save_samples::new_game();
    game->money = 5;
    ASSERT_EQ(file.SaveGameData(*game, 0).outcome, save::save_outcome::written);
    // A folder where the temporary file should go makes the write fail.
    fs::create_directory(dir / ("save.sav.tmp" + std::to_string(::getpid())));
    game->money = 6;
    // At 3 the cooldown from the save at 0 is just over, so the request reaches the write; any
    // earlier it would be dropped instead of failing.
    auto r = file.SaveGameData(*game, 3);
    EXPECT_EQ(r.outcome, save::save_outcome::failed);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(money_on_disk(), 5);
}

TEST_F(save_file_test, a_process_killed_during_a_save_leaves_the_previous_save_loadable) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the browser build has no processes to kill";
#endif
    auto game = save_samples::large_game();
    game->money = 111;
    ASSERT_EQ(save::save_file(dir).SaveGameData(*game, 0).outcome, save::save_outcome::written);
    // Kept outside the loop because the last child's process id names the left-over file checked
    // at the end.
    pid_t child = 0;
    for (auto stage :
         {save::save_file::write_stage::temp_partly_written, save::save_file::write_stage::temp_complete}) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            save::save_file file(dir);
            // SIGKILL cannot be caught, so the child gets no chance to clean up or finish the save
            // at the chosen stage.
            file.set_write_hook([stage](save::save_file::write_stage s) {
                if (s == stage) ::raise(SIGKILL);
            });
            game->money = 222;
            file.SaveGameData(*game, 0);
            ::_exit(0);  // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Also proves that the stage was reached: if the hook never fired, the child would leave
        // through _exit(0) and this would fail.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_EQ(money_on_disk(), 111);
    }
    // The left-over temporary file does not hinder the next save.
    EXPECT_TRUE(fs::exists(dir / ("save.sav.tmp" + std::to_string(child))));
    // The parent's process id differs from the child's, so this save uses another temporary name
    // than the left-over one.
    game->money = 333;
    EXPECT_EQ(save::save_file(dir).SaveGameData(*game, 0).outcome, save::save_outcome::written);
    EXPECT_EQ(money_on_disk(), 333);
}
