#pragma once
// The one save slot: "save.sav" in the data folder. Main thread only.
//
// Writing replaces the file atomically (temporary file in the same folder,
// flushed to disk, renamed over the old one, folder flushed), so a process
// killed in the middle of a save leaves the previous save loadable. A file
// that cannot be read, or whose root is not a GameSave, is moved aside under a
// new name that never overwrites anything; the caller is told (and raises an
// alert) and starts a new game. When the bad file cannot be moved (a folder
// that refuses renames, a name that is a folder), it is left untouched and
// the slot moves on to "save.sav.alt-1" (then -2, ...): a later start tries
// the names in that order and plays on from the first that loads or is free.
//
// One process writes a data folder at a time (platform::data_folder_lock); the
// temporary file still carries the process id, so a second writer can never
// interleave with the first one's bytes.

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
inline constexpr int k_max_alternate_slots = 8;
struct load_result {
    load_status status = load_status::no_file;
    std::unique_ptr<GameSave> game;  // when loaded
    std::string error;               // when unreadable: what was wrong
    std::filesystem::path
        kept_as;  // when unreadable: the bad file's new path; empty if it could not be moved
    // Bad files that could not be moved and stay where they are; the game
    // now saves under path() instead.
    std::vector<std::filesystem::path> left_in_place;
};

// Whole-file read with the reader's size limit. None when the file does not
// exist; otherwise the bytes, or `error` set. The open never blocks and
// anything but a regular file (a FIFO, a device, a folder) is refused.
struct file_bytes {
    bool exists = false;
    std::vector<std::uint8_t> bytes;
    std::string error;
};
file_bytes read_file_bytes(const std::filesystem::path& path);

class save_file {
public:
    explicit save_file(std::filesystem::path data_folder);

    // Where the next save goes: save.sav, or an alternate name once the load
    // found save.sav bad and immovable.
    const std::filesystem::path& path() const { return m_path; }

    // `now` is the game clock in seconds. The caller updates the poses in
    // `game` first and shows the save indicator unless the save was dropped.
    // A save the game cannot do without (`must_write`) is written inside the
    // cooldown too, and starts it again.
    save_result SaveGameData(const GameSave& game, double now, bool must_write = false);
    bool can_save(double now) const { return !m_ready_at || now >= *m_ready_at; }

    load_result LoadGameData();

    // Deletes the file if there is one; the running game is not touched.
    void RemoveSave();

    // Test seam: called while a save is being written, to simulate a kill.
    enum class write_stage { temp_partly_written, temp_complete };
    void set_write_hook(std::function<void(write_stage)> hook) { m_hook = std::move(hook); }
    // Test seam: bad files cannot be moved aside (a folder that refuses renames).
    void set_keep_aside_fails(bool fails) { m_keep_aside_fails = fails; }

private:
    bool write_atomically(const std::vector<std::uint8_t>& bytes, std::string& error);
    std::filesystem::path keep_aside(const std::filesystem::path& bad);
    std::filesystem::path slot_path(int n) const;

    std::filesystem::path m_folder;
    std::filesystem::path m_path;
    std::optional<double> m_ready_at;
    std::function<void(write_stage)> m_hook;
    bool m_keep_aside_fails = false;
};

}  // namespace save
