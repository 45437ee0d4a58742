/*
 * Answers placement queries on a planet: a point along a direction, random points, and height over
 * the ground. of() fills in the centre, body and radius, which the queries only read. With a body
 * they ask it; without one they work on a sphere of that radius, where the point queries all end
 * in GetPosOnPlanet.
 */
#include "game/surface_finder.h"

#include <algorithm>
#include <cmath>

#include "platform/random.h"
#include "terrain/planet_body.h"

namespace {

float unit(std::uint32_t& s) {
    // 24 bits fit a float exactly, so both 0 and 1 can come out.
    return static_cast<float>(platform::xorshift32(s) & 0xffffff) / static_cast<float>(0xffffff);
}

platform::vec3 random_direction(std::uint32_t& s) {
    for (int i = 0; i < 32; ++i) {
        const platform::vec3 p(unit(s) * 2.0f - 1.0f, unit(s) * 2.0f - 1.0f, unit(s) * 2.0f - 1.0f);
        const float l = glm::length(p);
        // Keeping only points inside the unit ball makes the directions even; the cube's corners
        // would otherwise be favoured.
        if (l > 1e-3f && l <= 1.0f) return p / l;
    }
    return {0.0f, 1.0f, 0.0f};
}

// Any unit vector at right angles to n.
platform::vec3 perpendicular(const platform::vec3& n) {
    // The helper axis must not be parallel to n, or the cross product vanishes: n = (0, 1, 0)
    // takes the x axis and gives (0, 0, -1).
    const platform::vec3 a = std::abs(n.y) < 0.9f ? platform::vec3(0, 1, 0) : platform::vec3(1, 0, 0);
    return glm::normalize(glm::cross(n, a));
}

surface_point from_hit(const RayHitPos& h) {
    return {h.point, h.normal, h.direction};
}

RayHitPos to_hit(const surface_point& p) {
    RayHitPos h;
    h.point = p.point;
    h.normal = p.normal;
    h.direction = p.direction;
    return h;
}

}  // namespace

surface_finder surface_finder::of(const PlanetData& record) {
    surface_finder p;
    if (platform::object* o = record.planet_obj.get()) {
        p.center = o->position();
        p.body = o->get<planet>();
    }
    p.radius = std::max({record.surface_heigh, record.water_level, 1.0f});
    return p;
}

surface_point surface_finder::GetPosOnPlanet(const platform::vec3& dir) const {
    const float l = glm::length(dir);
    const platform::vec3 d = l > 1e-6f ? dir / l : platform::vec3(0, 1, 0);
    // Standing on the water surface rather than on the sea floor.
    if (body) return from_hit(body->GetPosOnPlanet(d, true));
    return {center + d * radius, d, d};
}

surface_point surface_finder::GetRandomPosOnPlanet(std::uint32_t& rng) const {
    if (body) return from_hit(body->GetRandomPosOnPlanet());
    return GetPosOnPlanet(random_direction(rng));
}

surface_point surface_finder::GetRandomPosOnPlanetDayTime(bool day, const platform::vec3& sun_dir,
                                                          std::uint32_t& rng) const {
    if (body) return from_hit(body->GetRandomPosOnPlanetDayTime(day));
    const float l = glm::length(sun_dir);
    const platform::vec3 towards_sun = l > 1e-6f ? -sun_dir / l : platform::vec3(0, 1, 0);
    const platform::vec3 want = day ? towards_sun : -towards_sun;
    // Well inside the lit (or dark) half, away from the terminator.
    for (int i = 0; i < 64; ++i) {
        const platform::vec3 d = random_direction(rng);
        // Above 0.5 means within 60 degrees of want, a quarter of the sphere, so 64 misses in a
        // row are very rare.
        if (glm::dot(d, want) > 0.5f) return GetPosOnPlanet(d);
    }
    return GetPosOnPlanet(want);
}

surface_point surface_finder::GetRandomPointAroundPos(const surface_point& hit, float min_dist,
                                                      float max_dist, std::uint32_t& rng) const {
    if (body) return from_hit(body->GetRandomPointAroundPos(to_hit(hit), min_dist, max_dist, false, true));
    const platform::vec3 n = glm::normalize(hit.point - center);
    const platform::vec3 t = perpendicular(n);
    const platform::vec3 b = glm::cross(n, t);
    const float angle = unit(rng) * 6.2831853f;
    const float dist = min_dist + (max_dist - min_dist) * unit(rng);
    const platform::vec3 along = t * std::cos(angle) + b * std::sin(angle);
    // The step is straight along the tangent plane, then pulled back to the sphere, so the arc is
    // shorter than dist: from a point on radius 100, dist 100 gives about 78.5.
    return GetPosOnPlanet(hit.point + along * dist - center);
}

float surface_finder::HeightAbove(const platform::vec3& p) const {
    const platform::vec3 rel = p - center;
    const float d = glm::length(rel);
    if (!body) return d - radius;
    // The centre has no direction to probe, so the plain radius stands in for the ground's.
    if (d < 1e-3f) return -radius;
    return d - glm::length(body->GetPosOnSphere(rel / d));
}
