// Kept apart so the UI builds before the renderer exists in a tree.
#include "platform/render.h"
#include "platform/ui.h"

namespace platform::ui {

void attach(renderer& r) {
    r.set_overlay([] { draw(); });
}

}  // namespace platform::ui
