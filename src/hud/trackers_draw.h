#pragma once
// Draws the trackers and scan markers with ImGui, inside a UI frame. Thin:
// every decision was made by the models (trackers_manager, object_tracker);
// this only turns their rectangle-centred, y-up positions into screen
// pixels and shapes. Main thread only.

#include <span>

#include "hud/object_tracker.h"
#include "hud/tracker_badge.h"
#include "hud/trackers_manager.h"

// The whole screen as the reference rectangle.
tracker_rect screen_rect(glm::ivec2 screen);

// A marker that would lie under one of `keep_out` (the HUD's widgets) or
// under a marker placed before it moves off with its label; each badge's box
// is noted as "trackers".
void draw_trackers(const trackers_manager& m, const tracker_rect& rect, glm::ivec2 screen,
                   std::span<const screen_box> keep_out = {});
void draw_scan_marker(const object_tracker& t, const scan_marker_view& v, const tracker_rect& rect,
                      glm::ivec2 screen);
