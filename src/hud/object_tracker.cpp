/*
 * Follows one scanned object and works out how its marker looks on screen. Init sets the target
 * and restarts the age, Tick advances it and reports when to drop the marker, and View computes
 * positions without changing anything. The target is held weakly, so both Tick and View check that
 * it still exists.
 */
#include "hud/object_tracker.h"

#include <algorithm>
#include <cmath>

#include "platform/render.h"

using platform::dvec3;
using platform::vec2;
using platform::vec3;

namespace {
constexpr float k_name_radius = 50.0f;
}

std::string distance_text(double distance) {
    if (!std::isfinite(distance)) return "0";
    // Halves go to the even neighbour: 2.5 reads "2" and 3.5 reads "4".
    return std::to_string(static_cast<long long>(std::nearbyint(distance)));  // to even by default
}

void object_tracker::Init(platform::object& tar, std::string object_name, const platform::vec4& icon_color) {
    folow_target = platform::weak<platform::object>(&tar);
    name = std::move(object_name);
    color = icon_color;
    m_age = 0.0f;
}

bool object_tracker::Tick(float dt) {
    if (!folow_target) return false;
    m_age += dt;
    return m_age < hide_time;
}

std::optional<scan_marker_view> object_tracker::View(const platform::camera& cam, const tracker_rect& rect,
                                                     glm::ivec2 screen, float scale) const {
    const platform::object* t = folow_target.get();
    if (!t) return std::nullopt;
    const dvec3 at(t->position());
    const dvec3 to = at - cam.world_position();
    const double dist = glm::length(to);
    scan_marker_view v;
    const vec3 sp = cam.world_to_screen_point(at, screen);
    v.pos = vec2(sp) - rect.centre();
    if (!std::isfinite(v.pos.x) || !std::isfinite(v.pos.y)) v.pos = vec2(0.0f);
    // Positive only in the half-space ahead of the camera; the distance test comes first to avoid
    // dividing by zero.
    v.ico_shown = dist > 0.0 && glm::dot(dvec3(cam.owner().forward()), to / dist) > 0.0;
    // With the defaults, 250 units give 0.25: the icon 25 up and the line at scale 1.
    const float d = max_distanse > 0.0f ? std::clamp(float(dist) / max_distanse, 0.0f, 1.0f) : 1.0f;
    v.ico_pos = vec2(0.0f, max_y_pos * d);
    v.line_scale = max_line_scale * d;
    // The name hangs under the icon: shown only with it.
    const int half_w = screen.x / 2, half_h = screen.y / 2;  // whole pixels
    const vec2 centre{float(half_w), float(half_h)};
    const vec2 ico = vec2(sp) + v.ico_pos * scale;
    v.name_shown = v.ico_shown && glm::length(ico - centre) <= k_name_radius;
    v.dist = distance_text(dist);
    return v;
}
