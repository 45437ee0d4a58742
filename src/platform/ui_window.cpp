// Kept apart so the UI builds before the window exists in a tree.
#include "platform/ui.h"
#include "platform/ui_native.h"
#include "platform/window_native.h"

namespace platform::ui {

bool init(window& w, const config& cfg) {
    return init_window(native_window(w), native_gl_context(w), glsl_version_line(w), w.pixel_ratio(), cfg);
}

}  // namespace platform::ui
