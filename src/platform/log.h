#pragma once
// Engine log: four levels through one sink.
//
// The default sink writes each line to stderr and, once `set_log_file` has
// been called, appends it to that plain-text file too. Tests replace the sink
// (or use `log_capture`) to read what was logged. Lines carry no trailing
// newline; the sink adds one where it writes to a stream.
// Threads: the sink is called under a lock, so logging from a worker thread
// is safe; a sink must not log itself.

#include <charconv>
#include <concepts>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

enum class log_level { debug, info, warning, error, count };

std::string_view log_level_name(log_level level);

using log_sink = std::function<void(log_level, std::string_view)>;

// Replaces the sink; an empty function restores the default one.
void set_log_sink(log_sink sink);
// Lines below this level are dropped before reaching the sink (default: debug).
void set_log_min_level(log_level level);
// Adds a file to the default sink. Returns false, and keeps logging to stderr
// only, when the file cannot be opened. An empty path closes the file.
bool set_log_file(const std::filesystem::path& path);

// Control bytes of `line` (below 0x20, and 0x7f) reach the sink as \xHH:
// lines quote file contents, which must not drive a terminal.
void log(log_level level, std::string_view line);
// The same escaping, for messages printed without the log.
std::string printable(std::string_view text);
inline void log_debug(std::string_view line) {
    log(log_level::debug, line);
}
inline void log_info(std::string_view line) {
    log(log_level::info, line);
}
inline void log_warning(std::string_view line) {
    log(log_level::warning, line);
}
inline void log_error(std::string_view line) {
    log(log_level::error, line);
}

// Locale-independent text building for log lines and messages:
// cat("loaded ", 3, " items in ", 0.25f, " s") == "loaded 3 items in 0.25 s".
// Floating-point values use the shortest form that reads back exactly.
namespace detail {
inline void append_piece(std::string& out, std::string_view s) {
    out += s;
}
inline void append_piece(std::string& out, const char* s) {
    out += s;
}
inline void append_piece(std::string& out, const std::string& s) {
    out += s;
}
inline void append_piece(std::string& out, char c) {
    out += c;
}
inline void append_piece(std::string& out, bool b) {
    out += b ? "true" : "false";
}
template <class T>
requires(std::is_arithmetic_v<T> && !std::same_as<T, bool> &&
         !std::same_as<T, char>) void append_piece(std::string& out, T value) {
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}
template <class E>
requires std::is_enum_v<E>
void append_piece(std::string& out, E value) {
    append_piece(out, static_cast<std::underlying_type_t<E>>(value));
}
}  // namespace detail

template <class... Args>
std::string cat(const Args&... args) {
    std::string out;
    (detail::append_piece(out, args), ...);
    return out;
}

// Test hook: while alive, every line goes into `lines` instead of the sink
// that was installed before; the previous sink comes back on destruction.
class log_capture {
public:
    struct entry {
        log_level level;
        std::string text;
    };

    log_capture();
    ~log_capture();
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    const std::vector<entry>& lines() const { return m_lines; }
    // Number of captured lines at `level` or above whose text contains `part`.
    int count(log_level level, std::string_view part = {}) const;
    void clear() { m_lines.clear(); }

private:
    std::vector<entry> m_lines;
    log_sink m_previous;
    log_level m_previous_min;
};

}  // namespace platform
