/*
 * Exercises the data folder on real files: which names may be joined to it, how it is chosen, how
 * files in it are replaced and read, and how one process holds it. The tests that touch the disk
 * work under the temporary directory in folders named after the process id, cleared at the start
 * and removed at the end, so that parallel runs don't meet. set_data_folder changes state for the
 * whole process, which data_folder and data_file then read. Refusals are checked by their result
 * and, in places, by counting log lines.
 */
#include "platform/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(DataFolder, FileNameSafety) {
    struct row {
        const char* name;
        bool safe;
    };
    // Both kinds of slash, a colon, control characters and ".." are refused, the last even in the
    // middle of a name as in "x..y". A single leading dot is allowed. The rules are the same
    // whatever the platform, so a Windows-style path is refused on Linux too.
    const row rows[] = {
        {"save.sav", true},         {"prefs.json", true}, {"log.txt", true},      {".hidden", true},
        {"name with spaces", true}, {"", false},          {".", false},           {"..", false},
        {"../save.sav", false},     {"a/b", false},       {"/etc/passwd", false}, {"a\\b", false},
        {"..\\x", false},           {"C:save", false},    {"x..y", false},        {"tab\there", false},
        {"new\nline", false},       {"del\x7f", false},
    };
    for (const auto& r : rows) EXPECT_EQ(r.safe, is_safe_file_name(r.name)) << testing::PrintToString(r.name);
    // The explicit length carries the view past the embedded NUL. Built from the plain literal, it
    // would stop at "nul", which is an acceptable name.
    EXPECT_FALSE(is_safe_file_name(std::string_view("nul\0byte", 8)));
    // 255 bytes is the usual limit for one file name on Linux, and it counts as allowed.
    EXPECT_TRUE(is_safe_file_name(std::string(255, 'a')));
    EXPECT_FALSE(is_safe_file_name(std::string(256, 'a')));
}

TEST(DataFolder, OverrideIsCreatedAndJoinsOnlySafeNames) {
    const fs::path dir =
        fs::temp_directory_path() / ("velmora_data_" + std::to_string(::getpid())) / "nested";
    fs::remove_all(dir.parent_path());
    ASSERT_TRUE(set_data_folder(dir));
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(dir, data_folder());
    EXPECT_EQ(dir / "save.sav", data_file("save.sav"));
    // The refused name must be logged exactly once, and the warning must quote it.
    log_capture capture;
    EXPECT_FALSE(data_file("../save.sav"));
    EXPECT_EQ(1, capture.count(log_level::warning, "../save.sav"));

    // A folder that cannot be made (a file is in the way) keeps the old one.
    const fs::path blocker = dir / "file";
    ASSERT_TRUE(write_file_atomic(blocker, "x"));
    EXPECT_FALSE(set_data_folder(blocker / "sub"));
    EXPECT_EQ(dir, data_folder());
    fs::remove_all(dir.parent_path());
}

TEST(DataFolder, DataDirArgument) {
    struct row {
        std::vector<const char*> args;
        std::optional<fs::path> expected;
    };
    // Both spellings of the option work and the last one given wins. A missing or empty value
    // counts as no option at all, and "--data-directory" shows that a longer word with the same
    // beginning is not taken for it.
    const row rows[] = {
        {{"velmora"}, std::nullopt},
        {{"velmora", "--data-dir", "/tmp/a"}, fs::path("/tmp/a")},
        {{"velmora", "--data-dir=/tmp/b", "--other"}, fs::path("/tmp/b")},
        {{"velmora", "--data-dir", "/tmp/a", "--data-dir", "rel"}, fs::path("rel")},
        {{"velmora", "--data-dir"}, std::nullopt},
        {{"velmora", "--data-dir", ""}, std::nullopt},
        {{"velmora", "--data-dir="}, std::nullopt},
        {{"velmora", "--data-directory", "x"}, std::nullopt},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.expected, data_dir_argument(r.args)) << testing::PrintToString(r.args);
}

TEST(DataFolder, AtomicWriteReplacesWholeFiles) {
    const fs::path dir = fs::temp_directory_path() / ("velmora_atomic_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "save.sav";
    // One mebibyte first, then five bytes: if the second write went over the old contents without
    // replacing them, the tail of b's would show up in the read.
    const std::string big(1 << 20, 'b');
    ASSERT_TRUE(write_file_atomic(file, big));
    ASSERT_TRUE(write_file_atomic(file, "short"));
    EXPECT_EQ("short", read_file(file));
    EXPECT_TRUE(write_file_atomic(file, ""));
    // An empty file reads as an empty string, which differs from the empty optional returned for a
    // folder or an absent file.
    EXPECT_EQ("", read_file(file));

    // Writing onto a folder fails without harming the folder.
    log_capture capture;
    fs::create_directories(dir / "taken");
    EXPECT_FALSE(write_file_atomic(dir / "taken", "x"));
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
    EXPECT_EQ(1, capture.count(log_level::error, "taken"));
    EXPECT_FALSE(read_file(dir / "taken"));
    EXPECT_FALSE(read_file(dir / "absent"));
    // Counting the entries also proves that neither the successful writes nor the failed one left
    // a temporary file behind.
    EXPECT_EQ(2, std::distance(fs::directory_iterator(dir), fs::directory_iterator()));  // save.sav, taken
    fs::remove_all(dir);
}

TEST(DataFolder, ReadRefusesFifosAndOversizedFiles) {
    const fs::path dir = fs::temp_directory_path() / ("velmora_read_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, so a reader
    // that lost this check would hang the test instead of failing it.
    EXPECT_FALSE(read_file(dir / "fifo"));  // returns at once: no writer is waited for
    ASSERT_TRUE(write_file_atomic(dir / "ten", "0123456789"));
    // The limit is inclusive: ten bytes pass a limit of 10 and are refused at 9.
    EXPECT_EQ("0123456789", read_file(dir / "ten", 10));
    EXPECT_FALSE(read_file(dir / "ten", 9));
    fs::remove_all(dir);
}

TEST(DataFolder, OneLockHolderPerFolderWhoClearsUnfinishedWrites) {
    const fs::path dir = fs::temp_directory_path() / ("velmora_lock_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The names ending in .tmp plus digits stand for writes that were cut short. The other three
    // must survive the cleaning, including "notes.tmp", which has no digits, and "a.tmpx", where a
    // letter follows.
    for (const char* name : {"prefs.json.tmp4242", "save.sav.tmp17", "save.sav", "notes.tmp", "a.tmpx"})
        ASSERT_TRUE(write_file_atomic(dir / name, "x"));

    std::string error;
    auto first = data_folder_lock::acquire(dir, error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp4242"));
    EXPECT_FALSE(fs::exists(dir / "save.sav.tmp17"));
    for (const char* kept : {"save.sav", "notes.tmp", "a.tmpx"}) EXPECT_TRUE(fs::exists(dir / kept)) << kept;

    // Another process is refused while the first holds the folder.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code, because a failed expectation in its copy of the
    // test would not reach the parent. It leaves by _exit so that exit handlers and copied output
    // buffers don't run a second time.
    if (child == 0) {
        std::string e;
        const bool refused = !data_folder_lock::acquire(dir, e) && e.find("in use") != std::string::npos;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    // A child killed by a signal has no exit code, so WIFEXITED is checked first and a crash fails
    // the test as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    first.reset();  // released: the next game gets it
    // The new lock is a temporary that is gone at the end of this statement, before the folder is
    // removed.
    EXPECT_TRUE(data_folder_lock::acquire(dir, error)) << error;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace platform
