#include "hud/tracker.h"

#include <cmath>

#include "platform/render.h"

using platform::dvec3;
using platform::vec2;
using platform::vec3;

namespace {

constexpr float k_border = 0.8f;
constexpr float k_min_length = 0.00001f;
// Under half a pixel off the centre a target behind the camera has no side
// worth pointing to: rounding in the rotation would pick one at random.
constexpr float k_no_side = 0.5f;
constexpr float k_ahead_dot = 0.5f;

float degrees_of(vec2 v) {
    return glm::degrees(std::atan2(v.y, v.x));
}

}  // namespace

vec2 border_point(vec2 u, vec2 rect_size) {
    return {u.x * rect_size.x * 0.5f * k_border, u.y * rect_size.y * 0.5f * k_border};
}

tracker_place place_tracker(vec2 pos_in_rect, float dot, vec2 rect_size) {
    if (!std::isfinite(pos_in_rect.x) || !std::isfinite(pos_in_rect.y)) pos_in_rect = vec2(0.0f);
    const float len = glm::length(pos_in_rect);
    const bool has_direction = len >= k_no_side;
    const vec2 u = has_direction ? pos_in_rect / len : vec2(0.0f);
    const vec2 offscreen = border_point(u, rect_size);
    if (dot > k_ahead_dot && (len < glm::length(offscreen) || !has_direction))
        return {pos_in_rect, false, 0.0f};
    // Straight behind has no side to point to: the bottom edge, arrow down.
    const vec2 dir = has_direction ? u : vec2(0.0f, -1.0f);
    return {border_point(dir, rect_size), true, degrees_of(dir)};
}

tracker_place Place(const platform::camera& cam, const dvec3& target, const tracker_rect& rect,
                    glm::ivec2 screen) {
    const dvec3 to = target - cam.world_position();
    const double dist = glm::length(to);
    if (!(dist >= double(k_min_length))) return {};  // at the camera (or not a number)
    const float dot = float(glm::dot(dvec3(cam.owner().forward()), to / dist));
    const vec3 sp = cam.world_to_screen_point(target, screen);
    vec2 pos = vec2(sp) - rect.centre();
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) pos = vec2(0.0f);
    return place_tracker(pos, dot, rect.size);
}

std::optional<vec2> Follow(const platform::camera& cam, const dvec3& target, const tracker_rect& rect,
                           glm::ivec2 screen) {
    const vec3 sp = cam.world_to_screen_point(target, screen);
    if (!(sp.z > 0.0f)) return std::nullopt;
    return vec2(sp) - rect.centre();
}
