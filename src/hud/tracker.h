#pragma once
// Where a heads-up marker goes on the screen. A tracker sits over its target
// while the target is ahead and near the middle; otherwise it sticks to an
// ellipse-like border (0.8 of the half extents) with an arrow pointing
// along the border direction. Plain functions over a camera and a world
// point so tests place markers without drawing anything. Main thread only.
//
// Coordinates: a reference rectangle in screen pixels from the bottom-left
// (the camera's own convention); positions in it are relative to its centre
// with y up. The engine's projection keeps a point behind the camera on its
// own side (render.h), so a border position needs no mirroring: the arrow
// always points out from the centre along the marker's position.

#include <cstdint>
#include <optional>

#include "platform/math.h"

namespace platform {
class camera;
}

enum class TrackerType : std::int32_t {
    base_tracker = 0,
    planet = 1,
    ship = 2,
    space_station = 3,
    target = 4
};
inline constexpr int k_tracker_type_count = 5;

// The reference rectangle, in screen pixels from the bottom-left.
struct tracker_rect {
    platform::vec2 min{0.0f};
    platform::vec2 size{0.0f};
    platform::vec2 centre() const { return min + size * 0.5f; }
};

struct tracker_place {
    platform::vec2 pos{0.0f};  // from the rectangle's centre, y up
    bool arrow_shown = false;
    float arrow_degrees = 0.0f;  // about the screen normal, 0 = right, 90 = up
};

// The border point of the ellipse along `u` (unit or zero).
platform::vec2 border_point(platform::vec2 u, platform::vec2 rect_size);

// One frame's placement from the target's point in the rectangle and the
// dot product of the camera's forward axis with the direction to it.
// A target on the view axis behind the camera has no screen direction: it
// goes to the bottom of the border with the arrow down ("turn round").
tracker_place place_tracker(platform::vec2 pos_in_rect, float dot, platform::vec2 rect_size);

// Projects `target` through `cam` and places it. A target at the camera
// (closer than 1e-5) has no direction: it sits on the centre without an
// arrow. Every result is finite.
tracker_place Place(const platform::camera& cam, const platform::dvec3& target, const tracker_rect& rect,
                    glm::ivec2 screen);

// The plain follower (`ui_folower`): the target's screen point in the
// rectangle, or nothing while it is behind the camera.
std::optional<platform::vec2> Follow(const platform::camera& cam, const platform::dvec3& target,
                                     const tracker_rect& rect, glm::ivec2 screen);
