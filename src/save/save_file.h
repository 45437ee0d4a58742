#pragma once
// The one save slot: "save.sav" in the data folder. Main thread only.
//
// Writing replaces the file atomically (temporary file in the same folder,
// flushed to disk, renamed over the old one, folder flushed), so a process
// killed in the middle of a save leaves the previous save loadable. A file
// that cannot be read, or whose root is not a GameSave, is moved aside under a
// new name that never overwrites anything; the caller is told (and raises an
// alert) and starts a new game.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "save/save_records.h"

namespace save {

inline constexpr const char* k_save_file_name = "save.sav";
inline constexpr double k_save_cooldown_seconds = 3.0;

enum class save_outcome {
    written,
    dropped,  // a save ran less than 3 seconds ago; nothing was written
    failed,   // the previous file is untouched; `error` says why
};
struct save_result {
    save_outcome outcome = save_outcome::failed;
    std::string error;
};

enum class load_status {
    loaded,
    no_file,     // start a new game
    unreadable,  // the file was kept aside (see kept_as); start a new game and tell the player
};
struct load_result {
    load_status status = load_status::no_file;
    std::unique_ptr<GameSave> game;  // when loaded
    std::string error;               // when unreadable: what was wrong
    std::filesystem::path
        kept_as;  // when unreadable: the bad file's new path; empty if it could not be moved
};

// Whole-file read with the reader's size limit. None when the file does not
// exist; otherwise the bytes, or `error` set.
struct file_bytes {
    bool exists = false;
    std::vector<std::uint8_t> bytes;
    std::string error;
};
file_bytes read_file_bytes(const std::filesystem::path& path);

class save_file {
public:
    explicit save_file(std::filesystem::path data_folder);

    const std::filesystem::path& path() const { return m_path; }

    // `now` is the game clock in seconds. The caller updates the poses in
    // `game` first and shows the save indicator unless the save was dropped.
    save_result SaveGameData(const GameSave& game, double now);
    bool can_save(double now) const { return !m_ready_at || now >= *m_ready_at; }

    load_result LoadGameData();

    // Deletes the file if there is one; the running game is not touched.
    void RemoveSave();

    // Test seam: called while a save is being written, to simulate a kill.
    enum class write_stage { temp_partly_written, temp_complete };
    void set_write_hook(std::function<void(write_stage)> hook) { m_hook = std::move(hook); }

private:
    bool write_atomically(const std::vector<std::uint8_t>& bytes, std::string& error);
    std::filesystem::path keep_aside();

    std::filesystem::path m_folder;
    std::filesystem::path m_path;
    std::optional<double> m_ready_at;
    std::function<void(write_stage)> m_hook;
};

}  // namespace save
