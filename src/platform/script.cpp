/*
 * Turns the text of a timed script into events sorted by time, then hands them out as game time
 * advances. Each line is split into words, checked and appended to the result; the first bad line
 * discards what was gathered and leaves only an error. The player walks the sorted list with a
 * single index and keeps back a key release that falls due together with its press until the next
 * call.
 */
#include "platform/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace platform {
namespace {

// The words are views into the line, so they stay valid only as long as the script text does.
// Treating '\r' as a blank lets files with CRLF endings parse the same.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Trailing blanks leave start equal to i at the end of the line. No empty word may get
        // through, because parse_script reads front() without a check.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word must be a number: for "2.5s" parsing stops at the 's' and the word is refused.
std::optional<double> parse_number(std::string_view word) {
    double value = 0.0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars also accepts "inf" and "nan"; a NaN time would break the ordering the sort relies
    // on.
    if (ec != std::errc{} || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> parse_int(std::string_view word) {
    int value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// Parses one non-empty line into one or two events; returns an error text.
std::string parse_line(const std::vector<std::string_view>& w, int line, std::vector<script_event>& out) {
    if (w[0] != "at") return "expected 'at SECONDS COMMAND', got '" + std::string(w[0]) + "'";
    if (w.size() < 3) return "missing command after the time";
    auto at = parse_number(w[1]);
    if (!at || *at < 0.0) return "bad time '" + std::string(w[1]) + "'";
    const std::string_view cmd = w[2];
    script_event e;
    e.at = *at;
    e.line = line;
    auto expect = [&](size_t count) { return w.size() == count; };

    if (cmd == "key") {
        if (!expect(4)) return "usage: at T key NAME";
        e.what = script_event::kind::key_down;
        e.name = w[3];
        out.push_back(e);
        // Same time as the press; being appended after it is what keeps the release second through
        // the stable sort.
        e.what = script_event::kind::key_up;
        out.push_back(e);
    } else if (cmd == "hold") {
        if (!expect(5)) return "usage: at T hold NAME SECONDS";
        auto duration = parse_number(w[4]);
        if (!duration || *duration < 0.0) return "bad hold duration '" + std::string(w[4]) + "'";
        e.what = script_event::kind::key_down;
        e.name = w[3];
        out.push_back(e);
        e.what = script_event::kind::key_up;
        // "at 3 hold W 2.5" gives a press at 3 and a release at 5.5, which the sort later moves
        // past events in between.
        e.at = *at + *duration;
        out.push_back(e);
    } else if (cmd == "touch") {
        if (w.size() < 5) return "usage: at T touch FINGER down|move|up [X Y]";
        auto finger = parse_int(w[3]);
        if (!finger || *finger < 0 || *finger > 9) return "bad finger '" + std::string(w[3]) + "' (0 to 9)";
        e.what = script_event::kind::touch;
        e.finger = *finger;
        if (w[4] == "down")
            e.phase = script_event::touch_phase::down;
        else if (w[4] == "move")
            e.phase = script_event::touch_phase::move;
        else if (w[4] == "up")
            e.phase = script_event::touch_phase::up;
        else
            return "bad touch phase '" + std::string(w[4]) + "' (down, move or up)";
        // Seven words mean that X and Y are both there. Five are enough only for "up", and six, a
        // lone X, are refused for each phase.
        if (w.size() == 7) {
            auto x = parse_number(w[5]);
            auto y = parse_number(w[6]);
            if (!x || !y || *x < 0 || *x > 1 || *y < 0 || *y > 1)
                return "touch position must be two numbers from 0 to 1";
            e.x = static_cast<float>(*x);
            e.y = static_cast<float>(*y);
            e.has_position = true;
        } else if (w.size() != 5 || e.phase != script_event::touch_phase::up) {
            return "touch down and move need X Y from 0 to 1";
        }
        out.push_back(e);
    } else if (cmd == "press") {
        if (!expect(4)) return "usage: at T press PANEL/PATH";
        e.what = script_event::kind::press;
        e.name = w[3];
        out.push_back(e);
    } else if (cmd == "screenshot") {
        if (!expect(4)) return "usage: at T screenshot FILE.png";
        e.what = script_event::kind::screenshot;
        e.name = w[3];
        out.push_back(e);
    } else if (cmd == "quit") {
        if (!expect(3)) return "usage: at T quit";
        e.what = script_event::kind::quit;
        out.push_back(e);
    } else {
        return "unknown command '" + std::string(cmd) + "'";
    }
    return {};
}

}  // namespace

script_parse_result parse_script(std::string_view text, std::string_view file_name) {
    script_parse_result result;
    int line_number = 0;
    size_t pos = 0;
    // For "a\nb" (size 3) pos goes 0, 2, 4, so a last line without a newline is still read and
    // then the loop ends.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_number;
        auto words = split_words(line);
        // Skipped lines are still counted, so reported numbers match the file. Only a leading '#'
        // starts a comment; later in a line it is an ordinary word.
        if (words.empty() || words[0].front() == '#') continue;
        std::string problem = parse_line(words, line_number, result.events);
        if (!problem.empty()) {
            std::ostringstream message;
            message << file_name << ':' << line_number << ": " << problem;
            result.events.clear();
            result.error = script_error{line_number, message.str()};
            return result;
        }
    }
    std::stable_sort(result.events.begin(), result.events.end(),
                     [](const script_event& a, const script_event& b) { return a.at < b.at; });
    return result;
}

// Releases kept back by the previous call go out first. With "at 2 key Z", due(2) returns the
// press alone and the following call returns the release, even if time has not moved.
std::vector<script_event> script_player::due(double time) {
    std::vector<script_event> out = std::move(m_pending_releases);
    m_pending_releases.clear();
    while (m_next < m_events.size() && m_events[m_next].at <= time) {
        script_event& e = m_events[m_next++];
        // A release in the same frame as its press would never be seen as held.
        bool pressed_now = e.what == script_event::kind::key_up &&
                           std::any_of(out.begin(), out.end(), [&](const script_event& o) {
                               return o.what == script_event::kind::key_down && o.name == e.name;
                           });
        if (pressed_now)
            m_pending_releases.push_back(e);
        else
            out.push_back(e);
    }
    return out;
}

}  // namespace platform
