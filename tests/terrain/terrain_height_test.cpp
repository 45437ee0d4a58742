/*
 * Checks how planet_surface turns a direction into a ground point, and how the places in
 * planet_objects pull the noise height toward their own. The tests call CheckForPlanetObject
 * directly to see the blend alone, and GetPointOnSphere to see its effect on the final point.
 * Expected heights come from GetFinalNoise on the same surface, so they hold for any seed.
 */
#include "terrain/terrain_height.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::vec3;

namespace {

planet_shape test_shape() {
    planet_shape s;
    s.size = 100000.0f;
    s.surface_heigh = 50010.0f;
    s.terrain_height = 400.0f;
    return s;
}

// The radius is half the reach: levelling extends to twice this value, and the curve is read at
// distance divided by that reach.
level_site site_at(const vec3& pos, float radius, const platform::curve& c) {
    level_site s;
    s.local_position = pos;
    s.ground_plane_radius = radius;
    s.tarrain_feature.presset = c;
    return s;
}

TEST(PlanetSurface, PointIsRadiusTimesDirection) {
    planet_surface surf(test_shape(), 4242, NoiseSettings{});
    for (const vec3& d : {vec3(0, 1, 0), platform::normalized(vec3(0.3f, -0.5f, 0.8f)), vec3(-1, 0, 0)}) {
        const float h = surf.GetFinalNoise(d);
        EXPECT_EQ(surf.GetPointOnSphere(d, false), d * (50010.0f + 400.0f * h));
        // The low surface lies 5 lower along the same direction.
        const vec3 low = surf.GetPointOnSphere(d, true);
        // The 5 is taken off the radius before multiplying, since exact equality needs the same
        // order of rounding. The length check below allows 0.01 because floats near 50,000 are
        // about 0.004 apart.
        EXPECT_EQ(low, d * (50010.0f + 400.0f * h - 5.0f));
        EXPECT_NEAR(glm::length(surf.GetPointOnSphere(d, false) - low), 5.0f, 0.01f);
    }
    EXPECT_EQ(surf.GetPointOnSphere(vec3(0.0f), false), vec3(0.0f));
}

TEST(PlanetSurface, LevellingReachIsStrict) {
    planet_surface surf(test_shape(), 1, NoiseSettings{});
    surf.planet_objects.push_back(
        site_at({0.0f, 50000.0f, 0.0f}, 15.0f, platform::curve::constant(0, 1, 1.0f)));
    const float base = 0.25f;
    const float own = surf.GetFinalNoise({0.0f, 1.0f, 0.0f});
    // Exactly 2 x radius away: untouched.
    EXPECT_EQ(surf.CheckForPlanetObject({30.0f, 50000.0f, 0.0f}, base), base);
    // Just inside: fully levelled by the curve's value at 1.
    EXPECT_EQ(surf.CheckForPlanetObject({29.99f, 50000.0f, 0.0f}, base), own);
}

TEST(PlanetSurface, CurveWeightsTheBlend) {
    planet_surface surf(test_shape(), 1, NoiseSettings{});
    surf.planet_objects.push_back(
        site_at({0.0f, 50000.0f, 0.0f}, 10.0f, platform::curve::linear(0.0f, 1.0f, 1.0f, 0.0f)));
    const float own = surf.GetFinalNoise({0.0f, 1.0f, 0.0f});
    const float base = 0.2f;
    // A quarter of the way out the weight is 0.75.
    const float got = surf.CheckForPlanetObject({5.0f, 50000.0f, 0.0f}, base);
    // Radius 10 reaches 20 units, so a point 5 away reads the curve at 0.25, where the line from 1
    // to 0 gives 0.75.
    EXPECT_NEAR(got, base + (own - base) * 0.75f, 1e-6f);
}

TEST(PlanetSurface, FirstPlaceInTheListDecides) {
    planet_surface surf(test_shape(), 1, NoiseSettings{});
    const vec3 far_dir = platform::normalized(vec3(0.0f, 50000.0f, 20.0f));
    surf.planet_objects.push_back(site_at(far_dir * 50000.0f, 15.0f, platform::curve::constant(0, 1, 1.0f)));
    surf.planet_objects.push_back(
        site_at({0.0f, 50000.0f, 0.0f}, 15.0f, platform::curve::constant(0, 1, 1.0f)));
    // The point is about 19 units from the first place and 1 from the second, both within the
    // reach of 30, yet the farther one wins by its position in the list.
    const float got = surf.CheckForPlanetObject({0.0f, 50000.0f, 1.0f}, 0.1f);
    EXPECT_EQ(got, surf.GetFinalNoise(far_dir));
}

TEST(PlanetSurface, TinyLevellingKeepsTheUnlevelledPoint) {
    planet_surface surf(test_shape(), 99, NoiseSettings{});
    const vec3 dir = platform::normalized(vec3(0.1f, 1.0f, 0.05f));
    const vec3 plain = surf.GetPointOnSphere(dir, false);
    const float h = surf.GetFinalNoise(dir);
    const vec3 place_dir = platform::normalized(vec3(0.1f, 1.0f, 0.0502f));
    const float h_place = surf.GetFinalNoise(place_dir);
    // Equal heights would make the division below one by zero.
    ASSERT_GT(std::fabs(h_place - h), 0.0f);
    // Weight chosen so the blend moves h by half the threshold, then by twice it.
    const float small_w = 0.0005f / std::fabs(h_place - h);
    surf.planet_objects.push_back(
        site_at(place_dir * 50010.0f, 500.0f, platform::curve::constant(0, 1, small_w)));
    EXPECT_EQ(surf.GetPointOnSphere(dir, false), plain);
    // The weight is now four times as large, moving the height by 0.002 instead of 0.0005.
    surf.planet_objects[0].tarrain_feature.presset = platform::curve::constant(0, 1, small_w * 4.0f);
    EXPECT_NE(surf.GetPointOnSphere(dir, false), plain);
}

}  // namespace
