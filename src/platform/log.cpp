/*
 * Delivers each log line to one sink, dropping lines below the minimum level and escaping control
 * bytes on the way. A single process-wide state holds the sink, the level and the optional file,
 * and log() keeps its mutex locked through the sink call, so one line is finished before the next
 * begins. The file belongs to the default sink alone: while another sink or a log_capture is
 * installed, log() writes nothing to it.
 */
#include "platform/log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>

namespace platform {
namespace {

struct log_state {
    std::mutex mutex;
    log_sink sink;  // empty: the default sink
    log_level min_level = log_level::debug;
    std::ofstream file;
};

// Built on first use, so logging also works from constructors of other static objects.
log_state& state() {
    static log_state s;
    return s;
}

// The caller must hold s.mutex, as log() does.
void default_sink(log_state& s, log_level level, std::string_view line) {
    const std::string text = cat('[', log_level_name(level), "] ", line, '\n');
    std::fputs(text.c_str(), stderr);
    if (s.file.is_open()) {
        s.file << text;
        s.file.flush();  // a crash right after should still leave the line
    }
}

}  // namespace

std::string_view log_level_name(log_level level) {
    switch (level) {
        case log_level::debug:
            return "debug";
        case log_level::info:
            return "info";
        case log_level::warning:
            return "warning";
        case log_level::error:
            return "error";
        case log_level::count:
            break;
    }
    return "?";
}

void set_log_sink(log_sink sink) {
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

void set_log_min_level(log_level level) {
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    s.min_level = level;
}

bool set_log_file(const std::filesystem::path& path) {
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    // Closed first because open() fails on a stream that is already open. If the new file cannot
    // be opened, the old one is not brought back.
    if (s.file.is_open()) s.file.close();
    if (path.empty()) return true;
    s.file.open(path, std::ios::out | std::ios::app);
    return s.file.is_open();
}

std::string printable(std::string_view text) {
    static constexpr char k_hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control bytes;
        // the cast lets UTF-8 text through.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            // High half first: a newline, 0x0a, becomes \x0a.
            out += k_hex[c >> 4];
            out += k_hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

void log(log_level level, std::string_view line) {
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    if (level < s.min_level || level >= log_level::count) return;
    const bool clean = std::none_of(line.begin(), line.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7f;
    });
    // Must live as long as out, which may view it.
    const std::string escaped = clean ? std::string() : printable(line);
    const std::string_view out = clean ? line : std::string_view(escaped);
    if (s.sink) {
        s.sink(level, out);
    } else {
        default_sink(s, level, out);
    }
}

// Captures must end in the reverse order of their creation, since each one puts back the sink and
// level it found.
log_capture::log_capture() {
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    m_previous = std::move(s.sink);
    m_previous_min = s.min_level;
    s.min_level = log_level::debug;
    s.sink = [this](log_level level, std::string_view line) {
        m_lines.push_back({level, std::string(line)});
    };
}

log_capture::~log_capture() {
    auto& s = state();
    const std::lock_guard lock(s.mutex);
    s.sink = std::move(m_previous);
    s.min_level = m_previous_min;
}

int log_capture::count(log_level level, std::string_view part) const {
    int n = 0;
    for (const auto& e : m_lines) {
        if (e.level >= level && e.text.find(part) != std::string::npos) ++n;
    }
    return n;
}

}  // namespace platform
