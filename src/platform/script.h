#pragma once
// Timed input scripts: how replays, bots and end-to-end tests drive the game.
//
// One event per line, `at SECONDS COMMAND ARGS...`; blank lines and lines
// starting with '#' are ignored:
//   at 2.0 key Z                   press and release a key (released next frame)
//   at 3 hold W 2.5                hold a key for 2.5 s
//   at 1 touch 1 down 0.5 0.6      finger 1 down at (x, y) in 0..1 of the screen
//   at 1.2 touch 1 move 0.6 0.6    ... moves
//   at 1.4 touch 1 up              ... lifts (position optional)
//   at 1.5 press start/start_game  click a UI button by its panel path
//   at 5 screenshot out.png        write a PNG of the frame
//   at 9 quit                      end the run with exit code 0
// Times are game seconds from the start of the run; headless runs step a
// fixed 1/30 s per frame, so a script replays identically.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct script_event {
    enum class kind { key_down, key_up, touch, press, screenshot, quit, count };
    enum class touch_phase { down, move, up, count };

    double at = 0.0;
    kind what = kind::quit;
    std::string name;  // key name, button path or screenshot file
    int finger = 0;
    touch_phase phase = touch_phase::down;
    float x = 0.0f, y = 0.0f;
    bool has_position = false;
    int line = 0;  // source line, for messages
};

struct script_error {
    int line = 0;
    std::string message;  // "script.txt:3: unknown command 'jump'"
};

// Parses a whole script; the events come back ordered by time (stable for
// equal times). On the first malformed line returns the error and no events.
struct script_parse_result {
    std::vector<script_event> events;
    std::optional<script_error> error;
};
script_parse_result parse_script(std::string_view text, std::string_view file_name);

// Hands out the events that are due as game time advances.
class script_player {
public:
    explicit script_player(std::vector<script_event> events) : m_events(std::move(events)) {}

    // Events with at <= time not handed out yet, in order. A key press's
    // release is handed out one call later than its press at the earliest.
    std::vector<script_event> due(double time);
    bool finished() const { return m_next >= m_events.size() && m_pending_releases.empty(); }

private:
    std::vector<script_event> m_events;
    size_t m_next = 0;
    std::vector<script_event> m_pending_releases;
};

}  // namespace platform
