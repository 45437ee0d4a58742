#pragma once
// Draws the trackers and scan markers with ImGui, inside a UI frame. Thin:
// every decision was made by the models (trackers_manager, object_tracker);
// this only turns their rectangle-centred, y-up positions into screen
// pixels and shapes. Main thread only.

#include "hud/object_tracker.h"
#include "hud/trackers_manager.h"

// The whole screen as the reference rectangle.
tracker_rect screen_rect(glm::ivec2 screen);

void draw_trackers(const trackers_manager& m, const tracker_rect& rect, glm::ivec2 screen);
void draw_scan_marker(const object_tracker& t, const scan_marker_view& v, const tracker_rect& rect,
                      glm::ivec2 screen);
