#pragma once
// The persistent data folder (saves, preferences, the log file) and safe file
// access inside it.
//
// The folder is the platform's per-user application folder for "Velmora"
// unless the app overrides it (command line `--data-dir DIR`). It is created
// when first needed. Main thread only.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Uses `dir` as the data folder from now on, creating it if missing.
// Returns false (and keeps the previous folder) when it cannot be created.
bool set_data_folder(const std::filesystem::path& dir);
// The data folder, resolved and created on first use; empty when there is
// none (the platform gave no folder and none was set), which is logged.
const std::filesystem::path& data_folder();

// A plain file name: not empty, at most 255 bytes, no path separators, no
// "..", no control characters. Names may come from outside (records, the
// network), so everything else is refused.
bool is_safe_file_name(std::string_view name);
// The path of `name` inside the data folder, or none for an unsafe name or
// a missing folder.
std::optional<std::filesystem::path> data_file(std::string_view name);

// `--data-dir DIR` or `--data-dir=DIR` among the arguments (the last one
// wins); none when absent or when DIR is missing.
std::optional<std::filesystem::path> data_dir_argument(std::span<const char* const> args);

// The folder of the game's shipped data (catalogue, texts, shaders,
// templates): $VELMORA_DATA_DIR when set, else the source tree's data/ that
// the build was made from. Read-only to the game.
std::filesystem::path shipped_data_folder();

// Whole-file read; none when the file is missing, unreadable, not a regular
// file (the open never blocks on a FIFO) or larger than `max_bytes`.
std::optional<std::string> read_file(const std::filesystem::path& path,
                                     std::size_t max_bytes = std::size_t(64) << 20);

// Replaces `path` with `contents` so that a crash or failure at any moment
// leaves either the old file or the new one, never a mix: the bytes go to a
// temporary file in the same folder, which is flushed to disk and then
// renamed over the target. On failure the temporary file is removed, the old
// file is untouched, the reason is logged and false is returned.
bool write_file_atomic(const std::filesystem::path& path, std::string_view contents);

// After files in the data folder changed. In the browser build, where the
// folder lives in memory, this writes it back to the browser's storage (in
// the background, one storage transaction for the whole change); elsewhere
// the files are on disk already and it does nothing.
void persist_data_folder();

// Test hook: makes the next atomic writes fail at one step. Steps: none,
// open (the temporary file), write, sync, rename.
enum class atomic_write_step { none, open, write, sync, rename, count };
void fail_atomic_writes_at(atomic_write_step step);

// One game per data folder: an exclusive lock on "<folder>/velmora.lock"
// held while this object lives. The lock goes with the process, so a crash
// leaves nothing to clear. Once it is held, temporary files of writes that
// never finished ("<name>.tmp<digits>") are removed: no one else writes here.
class data_folder_lock {
public:
    // Null when another process holds the folder or the lock file cannot be
    // made; `error` says which.
    static std::unique_ptr<data_folder_lock> acquire(const std::filesystem::path& folder, std::string& error);
    ~data_folder_lock();
    data_folder_lock(const data_folder_lock&) = delete;
    data_folder_lock& operator=(const data_folder_lock&) = delete;

private:
    explicit data_folder_lock(int fd) : m_fd(fd) {}
    int m_fd;
};

}  // namespace platform
