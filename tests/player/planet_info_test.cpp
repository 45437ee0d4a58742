/*
 * Checks which body the panel picks from the rig's view, what it shows about it, and when a scan
 * is written to the save. info_world sets up two planets ahead of the rig and a station behind it.
 * The tests steer by moving a planet or turning the rig, then step at least one frame before
 * reading the panel, because its public fields are refreshed by the scene step.
 */
#include "universe/planet_info.h"

#include <gtest/gtest.h>

#include "platform/scene.h"

using platform::vec3;

namespace {

struct info_world {
    platform::scene s;
    GameSave save;
    platform::object* rig = &s.create("rig");
    platform::object* near = &s.create("near");
    platform::object* far = &s.create("far");
    platform::object* station = &s.create("station");
    PlanetData near_rec, far_rec;
    planet_info* panel = nullptr;

    info_world() {
        near_rec.planet_name = "Near";
        near_rec.seed = 111;
        near_rec.minerals = {RawMaterialType::iron, RawMaterialType::gold, RawMaterialType::gold};
        far_rec.planet_name = "Far";
        far_rec.seed = 222;
        far_rec.minerals = {RawMaterialType::iron};
        near->set_position({0.0f, 0.0f, 1000.0f});
        far->set_position({5.0f, 0.0f, 5000.0f});  // nearly the same line
        station->set_position({0.0f, 0.0f, -800.0f});
        panel = &s.create("planet_info").add<planet_info>();
        panel->Init(rig, &save, nullptr);
        // Bodies are matched by address, and the station gets null because it has no planet
        // record. The lambda captures this, so an info_world must not be copied or moved.
        panel->record_of = [this](platform::object& o) -> const PlanetData* {
            return &o == near ? &near_rec : &o == far ? &far_rec : nullptr;
        };
        panel->name_of = [](platform::object&) { return std::string("Station"); };
        // The far planet is listed first, so the nearer one cannot win merely by its place in the
        // list.
        panel->SetPlanets({far, near}, station, {RawMaterialType::iron});
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) s.step(1.0f / 30.0f);
    }
};

}  // namespace

TEST(PlanetInfo, ShowsTheNearerPlanetAndItsMineralsOnceScanned) {
    info_world w;
    w.frames(1);
    ASSERT_TRUE(w.panel->info_shown);
    EXPECT_EQ(w.panel->name, "Near");
    EXPECT_EQ(w.panel->distance, "1000 ls");
    EXPECT_EQ(w.panel->mineral_lines,
              std::vector<std::string>{"gold"});  // required iron left out, no repeats
    EXPECT_FALSE(w.panel->minerals_shown);
    w.panel->StartScanPlanet();
    w.frames(45);
    EXPECT_TRUE(w.panel->scaner_shown);
    // 45 frames are 1.5 seconds, half of a three-second scan. One frame is about 0.011 of the
    // fill, so the tolerance allows a slip of one frame.
    EXPECT_NEAR(w.panel->scan_fill, 0.5f, 0.02f);
    // Brings the total to 91 frames, one more than the 90 a full scan needs, so rounding of the
    // time step cannot leave it unfinished.
    w.frames(46);
    EXPECT_FALSE(w.panel->is_scan);
    EXPECT_EQ(w.save.scaned_planets, std::vector<std::int32_t>{111});
    EXPECT_TRUE(w.panel->minerals_shown);
}

TEST(PlanetInfo, AllRequiredMineralsGiveAnEmptyList) {
    info_world w;
    w.near->set_position({0.0f, 0.0f, 9000.0f});  // now the far one is nearer
    // Scans are remembered by planet seed, so putting 222 here makes the far planet count as
    // scanned without running a scan.
    w.save.scaned_planets = {222};
    w.frames(1);
    EXPECT_EQ(w.panel->name, "Far");
    EXPECT_TRUE(w.panel->minerals_shown);
    EXPECT_TRUE(w.panel->mineral_lines.empty());
}

TEST(PlanetInfo, ALostTargetOrAStationRecordsNothing) {
    info_world w;
    w.frames(1);
    w.panel->StartScanPlanet();
    w.frames(30);
    w.rig->set_rotation(platform::angle_axis(90.0f, platform::k_up));  // looking away
    w.frames(1);
    EXPECT_FALSE(w.panel->info_shown);
    // The scan was one second in, a third done. Losing the target drops it within a frame and
    // saves nothing.
    EXPECT_FALSE(w.panel->is_scan);
    EXPECT_TRUE(w.save.scaned_planets.empty());

    w.rig->set_rotation(platform::angle_axis(180.0f, platform::k_up));  // the station
    w.frames(1);
    EXPECT_EQ(w.panel->name, "Station");
    w.panel->StartScanPlanet();
    // Longer than a full scan, so is_scan would be false even if one had run to its end. The empty
    // save is what shows that the station was not recorded.
    w.frames(100);
    EXPECT_FALSE(w.panel->is_scan);
    EXPECT_TRUE(w.save.scaned_planets.empty());
}
