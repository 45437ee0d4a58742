#pragma once
// Private to the UI layer: style and font building shared by its files.

#include "platform/ui.h"

namespace platform {
class renderer;
}

namespace platform::ui::detail {

// Between begin_frame and end_frame.
bool in_frame();
// The renderer given to attach(), or null. It may have been destroyed since:
// compare it, hand it to native_texture_name, never follow it.
const renderer* attached_renderer();

// Text height for a display size and the player's text scale.
float font_size_for(glm::ivec2 screen, float text_scale);
// Rebuilds the atlas with one font at `pixels`. Returns false when the font
// file could not be used and the built-in font stands in.
bool build_fonts(const config& cfg, float pixels);
// The layout audit's frame bounds (ui_layout.cpp), called by begin_frame and end_frame.
void layout_begin_frame();
void layout_end_frame();
// The touch style, sizes multiplied by `scale`.
void apply_touch_style(float scale);

}  // namespace platform::ui::detail
