#pragma once
// Browser build only: what the page's test reads back from the running game.

namespace platform {

// Called by the browser main loop after each frame with the time the frame's
// work took (milliseconds).
void web_stats_frame(double work_ms);

}  // namespace platform
