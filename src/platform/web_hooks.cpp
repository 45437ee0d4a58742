// Browser build only: calls the page (and its test, over the DevTools
// protocol) makes into the running game. The UI lays out in window units,
// which in the browser are CSS pixels, as the page's touch events use.

#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/ui.h"
#include "platform/web_stats.h"

namespace platform {
namespace {

struct frame_stats {
    long frames = 0;
    double work_ms = 0.0;
    double worst_ms = 0.0;
};

frame_stats& stats() {
    static frame_stats s;
    return s;
}

std::string& reply() {
    static std::string s;
    return s;
}

}  // namespace

void web_stats_frame(double work_ms) {
    frame_stats& s = stats();
    ++s.frames;
    s.work_ms += work_ms;
    if (work_ms > s.worst_ms) s.worst_ms = work_ms;
}

}  // namespace platform

extern "C" {

// "x y width height" of the shown button with that panel path, or "".
EMSCRIPTEN_KEEPALIVE const char* velmora_button_box(const char* path) {
    std::string& out = platform::reply();
    out.clear();
    const auto box = platform::ui::shown_box(path ? path : "");
    if (!box) return out.c_str();
    char text[128];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f %.1f", box->min.x, box->min.y, box->max.x - box->min.x,
                  box->max.y - box->min.y);
    out = text;
    return out.c_str();
}

// "frames total_work_ms worst_work_ms" since the page loaded.
EMSCRIPTEN_KEEPALIVE const char* velmora_frame_stats() {
    const auto& s = platform::stats();
    char text[128];
    std::snprintf(text, sizeof text, "%ld %.3f %.3f", s.frames, s.work_ms, s.worst_ms);
    platform::reply() = text;
    return platform::reply().c_str();
}
}
