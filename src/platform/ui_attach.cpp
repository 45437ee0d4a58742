// Kept apart so the UI builds before the renderer exists in a tree.
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/ui_private.h"

namespace platform::ui {

namespace {
// Outlives a shutdown and a restart of the UI, as the renderer may.
const renderer* g_attached = nullptr;
}  // namespace

void attach(renderer& r) {
    g_attached = &r;
    r.set_overlay([] { draw(); });
}

const renderer* detail::attached_renderer() {
    return g_attached;
}

}  // namespace platform::ui
