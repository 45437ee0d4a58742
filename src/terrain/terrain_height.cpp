/*
 * Turns a direction into a planet surface point: a noise height, blended toward the height at a
 * special place in reach. GetPointOnSphere leads; final_height places the plain point first,
 * because the reach is measured in space, and the blended height then rebuilds it.
 */
#include "terrain/terrain_height.h"

#include <cmath>

using platform::vec3;

float planet_surface::GetFinalNoise(const vec3& p) {
    return GenerateBaseHeightMap(p, noise, noise_settings, shape.size, &range_log);
}

vec3 planet_surface::CaclcFinalPoint(const vec3& p, float n, float add_down) const {
    return p * (shape.surface_heigh + shape.terrain_height * n - add_down);
}

float planet_surface::CheckForPlanetObject(const vec3& point, float base_noise) {
    for (const level_site& site : planet_objects) {
        const float reach = 2.0f * site.ground_plane_radius;
        const float dist = glm::length(point - site.local_position);
        // Also skips a zero radius, so the division below never sees a zero reach.
        if (!(dist < reach)) continue;
        const vec3 dir_o = platform::normalized(site.local_position);
        const float h_o = GetFinalNoise(dir_o);
        const float w = site.tarrain_feature.presset.evaluate(dist / reach);
        // With a radius of 15 the reach is 30, so a point 15 away reads the curve at 0.5.
        return base_noise + (h_o - base_noise) * w;
    }
    return base_noise;
}

float planet_surface::final_height(const vec3& p, float add_down) {
    const float h = GetFinalNoise(p);
    if (planet_objects.empty()) return h;
    // The distance test sees the point with the drop already applied.
    const float levelled = CheckForPlanetObject(CaclcFinalPoint(p, h, add_down), h);
    return std::fabs(levelled - h) > 0.001f ? levelled : h;
}

vec3 planet_surface::GetPointOnSphere(const vec3& p, bool down) {
    const float add_down = down ? k_low_piece_drop : 0.0f;
    return CaclcFinalPoint(p, final_height(p, add_down), add_down);
}
