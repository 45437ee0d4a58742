#pragma once
// Where a tracker's marker and label go so that they never hide under a HUD
// widget: markers of far things stick to the screen's border, which is where
// the button rows are. A badge that lands on a widget moves to the nearest
// spot on the screen clear of every widget; it stays put when there is none.
// A plain function so tests place badges without drawing anything.

#include <span>

#include "platform/math.h"

struct screen_box {
    platform::vec2 min{0.0f}, max{0.0f};  // pixels, top-left origin
};

bool overlap(const screen_box& a, const screen_box& b);

// How far to move `badge` so it is clear of `keep_out` and inside `screen`;
// zero when it already is, or when it cannot be.
platform::vec2 clear_of(const screen_box& badge, std::span<const screen_box> keep_out, platform::vec2 screen,
                        float gap);
