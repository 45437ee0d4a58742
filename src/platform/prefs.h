#pragma once
// Stored preferences: a small typed key-value store kept as one file in the
// data folder.
//
// The file is read once at open and written whole, atomically, by save().
// Its content comes from outside, so a missing, unreadable, oversized (over
// 64 KiB) or corrupt file
// gives an empty store (every getter returns its fallback) and one log line,
// never a failure; entries with an unknown type or a bad value are skipped.
// A getter asked for a key stored under another type returns its fallback.
// Keys used by the game: "Sens", "Music", "Sounds" (settings) and "PP"
// (privacy policy accepted). Main thread only.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

class prefs {
public:
    // A store with no file: save() fails, everything else works.
    prefs() = default;
    // Opens the store kept in `file`; see the header comment for bad files.
    explicit prefs(std::filesystem::path file);

    bool has_key(std::string_view key) const;
    int get_int(std::string_view key, int fallback = 0) const;
    float get_float(std::string_view key, float fallback = 0.0f) const;
    std::string get_string(std::string_view key, std::string_view fallback = {}) const;
    bool get_bool(std::string_view key, bool fallback = false) const;

    void set_int(std::string_view key, int value);
    // Non-finite values have no file form and are refused (logged, false).
    bool set_float(std::string_view key, float value);
    void set_string(std::string_view key, std::string_view value);
    void set_bool(std::string_view key, bool value);
    void remove(std::string_view key);
    void clear();

    // Writes the file atomically; on failure the previous file stays and
    // false is returned (the reason is logged).
    bool save() const;
    const std::filesystem::path& file() const { return m_file; }

private:
    using value = std::variant<int, float, std::string, bool>;
    void load();

    std::filesystem::path m_file;
    std::map<std::string, value, std::less<>> m_values;
};

// The game's store, "prefs.json" in the data folder, opened on first use.
prefs& global_prefs();

}  // namespace platform
