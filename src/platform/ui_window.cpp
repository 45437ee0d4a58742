// Kept apart so the UI builds before the window exists in a tree.
#include <algorithm>

#include "platform/ui.h"
#include "platform/ui_native.h"
#include "platform/window_native.h"

namespace platform::ui {

bool init(window& w, const config& cfg) {
    if (!init_window(native_window(w), native_gl_context(w), glsl_version_line(w), w.pixel_ratio(), cfg))
        return false;
    // Touch sizes are in window units: the display's pixels per inch over the pixel ratio.
    float ddpi = 0.0f;
    const int display = SDL_GetWindowDisplayIndex(native_window(w));
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.0f)
        set_display_dpi(ddpi / std::max(w.pixel_ratio(), 1.0f));
    else
        set_display_dpi(0.0f);
    return true;
}

}  // namespace platform::ui
