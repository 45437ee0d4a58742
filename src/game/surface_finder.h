#pragma once
// Where things stand on a planet of the current system: the controller's
// placement queries (the start position, the ship beside it, the ground a
// saved ship is near). A planet with a real body answers from its terrain;
// a plain sphere (a generator without bodies) answers on its radius, the
// ocean's when that lies higher. Main thread only.

#include <cstdint>

#include "universe/universe_records.h"

class planet;

// A point on a surface, its normal and the probed direction (the planet
// body's RayHitPos, kept apart so this header needs no terrain).
struct surface_point {
    platform::vec3 point{0.0f};
    platform::vec3 normal{0.0f, 1.0f, 0.0f};
    platform::vec3 direction{0.0f};
};

struct surface_finder {
    platform::vec3 center{0.0f};
    float radius = 1.0f;     // the plain sphere's; a body's ground varies around it
    planet* body = nullptr;  // the real body, when the planet has one

    static surface_finder of(const PlanetData& record);

    surface_point GetPosOnPlanet(const platform::vec3& dir) const;
    // `sun_dir`: where the light travels; day is the side facing against it.
    // A body judges day by its own sun and draws from the world generator;
    // the sphere draws from `rng`.
    surface_point GetRandomPosOnPlanetDayTime(bool day, const platform::vec3& sun_dir,
                                              std::uint32_t& rng) const;
    surface_point GetRandomPosOnPlanet(std::uint32_t& rng) const;
    // A dry, level point between min_dist and max_dist (along the surface) from hit.
    surface_point GetRandomPointAroundPos(const surface_point& hit, float min_dist, float max_dist,
                                          std::uint32_t& rng) const;
    // Height of p above the ground under it (negative below it).
    float HeightAbove(const platform::vec3& p) const;
};
