// Trackers: where a marker goes for targets all round the camera, the
// manager's renewals and task target, the scan marker's look and life.

#include <gtest/gtest.h>

#include <cmath>

#include "hud/object_tracker.h"
#include "hud/tracker_badge.h"
#include "hud/trackers_manager.h"
#include "platform/data_folder.h"
#include "platform/render.h"

using platform::dvec3;
using platform::vec2;

namespace {

// Follows a marker from a world position to its place on the screen, and the lists and looks built
// around that. Place takes a target through the camera to place_tracker, which gives a position
// measured from the screen's centre and, for targets out of view, an arrow on a border. The
// manager makes trackers from templates, one look per type, and places them in Update. The scan
// marker keeps its own lifetime through Tick and its look through View. The last test works on
// plain screen boxes and moves a badge off the widgets.
constexpr glm::ivec2 k_screen(1280, 720);

// The members are built in order: the scene first, then the camera inside it. The camera is left
// at its default position and only turned by the tests.
struct camera_scene {
    platform::scene s;
    platform::camera* cam = &s.create("camera").add<platform::camera>();
    tracker_rect rect{vec2(0.0f), vec2(k_screen)};
    tracker_place place(const dvec3& at) const { return Place(*cam, at, rect, k_screen); }
};

// Gives each type a template, so that a tracker missing in a test is never down to a missing
// template. The cast relies on the types being numbered from 0 up to the count.
std::vector<tracker_template> every_template() {
    std::vector<tracker_template> t;
    for (int i = 0; i < k_tracker_type_count; ++i) t.push_back({TrackerType(i), tracker_shape::ring, {}});
    return t;
}

}  // namespace

// The camera sits at the origin looking along +Z, turned 30 degrees about
// Y in some rows so the placement does not lean on an axis-aligned view.
TEST(Trackers, Place) {
    struct row {
        const char* name;
        float yaw;
        dvec3 target;
        bool arrow;
        vec2 pos;  // expected position; NaN: only its side is checked
        vec2 side;
    };
    // Marks a position that is not compared; the loop tests it with isnan, since NaN equals
    // nothing, not even itself.
    const float nan = std::nanf("");
    // 80% of the half screen: 512 by 288 for 1280 by 720.
    const vec2 border(1280 * 0.5f * 0.8f, 720 * 0.5f * 0.8f);
    // At 30 degrees the view runs along (0.5, 0, 0.866), so (50, 0, 86.6025) is straight ahead.
    // The target (-40, 0, -100) has a negative x and still belongs on the right: along the
    // camera's right (0.866, 0, -0.5) it lies at -34.6 + 50 = 15.4. Exactly behind, no side is
    // nearer than another, and the marker goes to the foot of the border.
    const row rows[] = {
        {"ahead", 0, {0, 0, 100}, false, {0, 0}, {}},
        {"ahead, a little up and right", 0, {10, 5, 100}, false, {nan, nan}, {1, 1}},
        {"ahead of a turned camera", 30, {50, 0, 86.6025}, false, {0, 0}, {}},
        {"ahead but off the screen", 0, {90, 0, 100}, true, {border.x, 0}, {}},
        {"to the right side", 0, {100, 0, 0}, true, {border.x, 0}, {}},
        {"to the left side", 0, {-100, 0, 1}, true, {-border.x, 0}, {}},
        {"behind and to the left", 0, {-30, 0, -100}, true, {-border.x, 0}, {}},
        {"behind and up", 0, {0, 30, -100}, true, {0, border.y}, {}},
        {"behind a turned camera, to its right", 30, {-40, 0, -100}, true, {nan, nan}, {1, 0}},
        {"exactly behind", 0, {0, 0, -100}, true, {0, -border.y}, {}},
        {"exactly behind a turned camera", 30, {-50, 0, -86.6025}, true, {0, -border.y}, {}},
        {"at the camera", 0, {0, 0, 0}, false, {0, 0}, {}},
        {"a hair from the camera", 0, {0, 0, 1e-7}, false, {0, 0}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        camera_scene c;
        c.cam->owner().set_rotation(platform::euler(0.0f, r.yaw, 0.0f));
        const tracker_place p = c.place(r.target);
        // Rows with no clear direction, at the camera or exactly behind it, are where a division
        // by zero would show up as NaN.
        ASSERT_TRUE(std::isfinite(p.pos.x) && std::isfinite(p.pos.y) && std::isfinite(p.arrow_degrees));
        EXPECT_EQ(p.arrow_shown, r.arrow);
        if (!std::isnan(r.pos.x)) {
            EXPECT_NEAR(p.pos.x, r.pos.x, 0.5f);
            EXPECT_NEAR(p.pos.y, r.pos.y, 0.5f);
        } else {
            // The product is positive when the marker is on the expected side, and more than 1
            // when it is over a pixel away from the centre line.
            if (r.side.x != 0) {
                EXPECT_GT(p.pos.x * r.side.x, 1.0f);
            }
            if (r.side.y != 0) {
                EXPECT_GT(p.pos.y * r.side.y, 1.0f);
            }
        }
        if (p.arrow_shown) {
            // The arrow points out from the centre along the marker's place.
            const float a = glm::radians(p.arrow_degrees);
            // The angle is measured from +x with y up, so a marker at the foot of the border has
            // its arrow at -90 degrees. A dot product above 0.999 allows an error of about 2.5
            // degrees.
            EXPECT_GT(glm::dot(vec2(std::cos(a), std::sin(a)), glm::normalize(p.pos)), 0.999f);
            // On the border: the ellipse-like bound along its direction.
            EXPECT_NEAR(glm::length(p.pos), glm::length(border_point(glm::normalize(p.pos), c.rect.size)),
                        0.5f);
        }
    }
}

TEST(Trackers, PlaceFromPointsThatAreNotNumbers) {
    const float nan = std::nanf("");
    // Calls place_tracker directly, without a camera, and tries the bad point with dot values of
    // both signs and 0, so that no case lets the NaN through.
    for (const float dot : {1.0f, 0.0f, -1.0f}) {
        const tracker_place p = place_tracker({nan, 3.0f}, dot, vec2(k_screen));
        EXPECT_TRUE(std::isfinite(p.pos.x) && std::isfinite(p.pos.y)) << dot;
    }
}

TEST(Trackers, RenewingKeepsTheShipAndMarksEachThingOnce) {
    platform::scene s;
    trackers_manager m(every_template());
    platform::object& ship = s.create("ship");
    platform::object& p1 = s.create("p1");
    platform::object& p2 = s.create("p2");
    platform::object& st = s.create("station");
    platform::object& base = s.create("base");
    ASSERT_TRUE(m.CreateTracer(TrackerType::ship, ship));
    m.CreateMissionTracker(dvec3(1, 2, 3), "task");
    // One planet is in both the old and the new list. It must end up with one tracker, which gives
    // 2 planets below and not 3.
    const tracker_target old_system[] = {{TrackerType::planet, &p1, "P1"}};
    m.RenewTrackers(old_system);
    const tracker_target system[] = {{TrackerType::planet, &p1, "P1"},
                                     {TrackerType::planet, &p2, "P2"},
                                     {TrackerType::space_station, &st, "S"},
                                     {TrackerType::base_tracker, &base, "B"}};
    m.RenewTrackers(system);
    // Renewing twice with the same list must change nothing, so a caller may repeat it freely.
    m.RenewTrackers(system);
    EXPECT_EQ(m.count(TrackerType::ship), 1);
    EXPECT_EQ(m.count(TrackerType::planet), 2);
    EXPECT_EQ(m.count(TrackerType::space_station), 1);
    EXPECT_EQ(m.count(TrackerType::base_tracker), 1);
    EXPECT_EQ(m.count(TrackerType::target), 0);  // a renewal drops the task's too
}

TEST(Trackers, TheTaskTargetIsReplacedAndCleared) {
    platform::scene s;
    trackers_manager m(every_template());
    platform::object& npc = s.create("npc");
    m.CreateMissionTracker(dvec3(5, 0, 0), "first");
    // The task may point at a position or at an object; either form replaces the target set before
    // it.
    m.CreateMissionTracker(npc, "second");
    ASSERT_EQ(m.count(TrackerType::target), 1);
    // The new tracker is the last in the list.
    EXPECT_EQ(m.trackers().back().label, "second");
    m.ClearMissionTracker();
    EXPECT_EQ(m.count(TrackerType::target), 0);
}

TEST(Trackers, ATypeWithoutATemplateMakesNoTracker) {
    platform::scene s;
    trackers_manager m({{TrackerType::planet, tracker_shape::diamond, {1, 0, 0, 1}},
                        {TrackerType::planet, tracker_shape::ring, {0, 1, 0, 1}}});
    platform::object& o = s.create("o");
    EXPECT_FALSE(m.CreateTracer(TrackerType::ship, o));
    // Returns nothing to check, but there is no target template either; the size of 1 below shows
    // that it added no tracker.
    m.CreateMissionTracker(o);
    ASSERT_TRUE(m.CreateTracer(TrackerType::planet, o));
    ASSERT_EQ(m.trackers().size(), 1u);
    EXPECT_EQ(m.trackers()[0].look.shape, tracker_shape::diamond);  // the first template of the type
}

TEST(Trackers, ShowingAndHidingByType) {
    // No tracker is made in this test: what is shown is kept by type, so a type can be hidden
    // before it has trackers.
    trackers_manager m(every_template());
    m.DisableTrackers(TrackerType::ship);
    EXPECT_FALSE(m.shown(TrackerType::ship));
    m.ActiveTrackers(TrackerType::ship);
    EXPECT_TRUE(m.shown(TrackerType::ship));
    const TrackerType only[] = {TrackerType::planet, TrackerType::target};
    // The list is the whole set to show and not an addition, so the ship, shown just before, is
    // hidden again. Without a list all types are shown.
    m.ShowTrackers(only);
    for (int i = 0; i < k_tracker_type_count; ++i)
        EXPECT_EQ(m.shown(TrackerType(i)),
                  TrackerType(i) == TrackerType::planet || TrackerType(i) == TrackerType::target);
    m.ShowTrackers();
    for (int i = 0; i < k_tracker_type_count; ++i) EXPECT_TRUE(m.shown(TrackerType(i)));
}

TEST(Trackers, AGoneTargetLeavesItsTrackerWhereItWas) {
    camera_scene c;
    trackers_manager m(every_template());
    platform::object& o = c.s.create("o");
    // Behind the camera, so the marker sits on the border with an arrow. A tracker wrongly reset
    // to the centre would then be noticed.
    o.set_position({0, 0, -100});
    m.CreateTracer(TrackerType::planet, o);
    m.Update(*c.cam, c.rect, k_screen);
    // A copy, so that the second Update cannot change the value it is compared with.
    const tracker_place before = m.trackers()[0].place;
    EXPECT_TRUE(before.arrow_shown);
    c.s.destroy(o);
    c.s.step(1.0f / 30.0f);
    m.Update(*c.cam, c.rect, k_screen);
    EXPECT_EQ(m.trackers()[0].place.pos, before.pos);
    EXPECT_TRUE(m.trackers()[0].placed);
}

TEST(Trackers, ScanMarkerGrowsWithDistance) {
    struct row {
        double distance;
        float ico_y, line;
        const char* dist;
    };
    // The icon rises by a tenth of the distance and stops at 100: 500 gives 50, while 2000 gives
    // 100 and not 200. The line's scale is that height divided by 25, so 50 gives 2 and 0.25 gives
    // 0.01. The distance text is a whole number: 2.5 reads "2".
    const row rows[] = {
        {500, 50, 2, "500"}, {2000, 100, 4, "2000"}, {0.5, 0.05f, 0.002f, "0"}, {2.5, 0.25f, 0.01f, "2"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.distance);
        camera_scene c;
        platform::object& o = c.s.create("mineral");
        o.set_position({0, 0, float(r.distance)});
        object_tracker t;
        t.Init(o, "copper", {1, 1, 1, 1});
        const auto v = t.View(*c.cam, c.rect, k_screen, 1.0f);
        ASSERT_TRUE(v);
        EXPECT_NEAR(v->ico_pos.y, r.ico_y, 1e-3f);
        EXPECT_NEAR(v->line_scale, r.line, 1e-4f);
        EXPECT_EQ(v->dist, r.dist);
        EXPECT_TRUE(v->ico_shown);
    }
}

TEST(Trackers, ScanMarkerNameNearTheCentreAndIconOnlyInFront) {
    camera_scene c;
    platform::object& o = c.s.create("mineral");
    object_tracker t;
    t.Init(o, "copper", {1, 1, 1, 1});
    // Otherwise the icon would rise with the distance, by 5 at 50 units, and the name's distance
    // from the centre would depend on that too.
    t.max_y_pos = 0.0f;  // the icon on the mark itself
    struct row {
        platform::vec3 at;
        bool ico, name;
    };
    // The target at (20, 0, 50) is about 22 degrees off the view, too far out for the name. The
    // one at (200, 0, 1) is far to the side but still just in front of the camera, and that is
    // enough for the icon.
    for (const row& r : {row{{0, 0, 50}, true, true}, row{{20, 0, 50}, true, false},
                         row{{0, 0, -50}, false, false}, row{{200, 0, 1}, true, false}}) {
        o.set_position(r.at);
        const auto v = t.View(*c.cam, c.rect, k_screen, 1.0f);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->ico_shown, r.ico) << r.at.x << "," << r.at.z;
        EXPECT_EQ(v->name_shown, r.name) << r.at.x << "," << r.at.z;
    }
}

TEST(Trackers, ScanMarkerEndsAfterItsTimeOrWithItsObject) {
    platform::scene s;
    platform::object& o = s.create("mineral");
    platform::object& other = s.create("resource");
    // Two markers, so that running out of time and losing the object are tested apart.
    object_tracker t, u;
    t.Init(o, "copper", {});
    u.Init(other, "resource", {});
    int frames = 0;
    while (t.Tick(1.0f / 30.0f)) ++frames;
    // A marker lives 120 s, or 3600 frames. One frame either way is allowed because the sum of
    // 1/30 steps is rounded.
    EXPECT_NEAR(frames, 120 * 30, 1);
    EXPECT_TRUE(u.Tick(1.0f));
    // The second marker has used 1 s of its time, so the false that follows can only come from the
    // lost object.
    s.destroy(other);
    EXPECT_FALSE(u.Tick(1.0f));
}

TEST(Trackers, TemplatesLoadAndReportTheirFaults) {
    const tracker_templates shipped =
        load_tracker_templates(platform::shipped_data_folder() / "hud" / "trackers.json");
    EXPECT_TRUE(shipped.errors.empty()) << shipped.errors.front();
    // As many templates as there are types; a new type needs an entry in the shipped file.
    EXPECT_EQ(shipped.all_trackers.size(), std::size_t(k_tracker_type_count));
    const tracker_templates bad = parse_tracker_templates(R"({"trackers": [
  {"tracker_type": "planet", "shape": "ring", "color": "#00ff00"},
  {"tracker_type": "moon", "shape": "ring", "color": "#00ff00"},
  {"tracker_type": "ship", "shape": "blob", "color": "green", "size": 3}
]})",
                                                          "t.json");
    // A faulty record is dropped and the good one beside it is kept.
    EXPECT_EQ(bad.all_trackers.size(), 1u);
    // The ship's record has more than one fault but adds a single error, so errors are counted by
    // record here.
    ASSERT_EQ(bad.errors.size(), 2u) << testing::PrintToString(bad.errors);
    EXPECT_EQ(bad.errors[0], "t.json:3: record 'moon': tracker_type: not a tracker type");
    // Only the place and the record are compared, which leaves open which of the ship's faults is
    // named.
    EXPECT_NE(bad.errors[1].find("t.json:4: record 'ship'"), std::string::npos) << bad.errors[1];
}

// A marker's badge that lands on a HUD widget moves to the nearest clear
// spot, past every widget in the way, and never off the screen. The widgets
// are a landscape flight view's: the band, the money panel, a row of screen
// buttons wrapped in two, the task hint under it and the ship's buttons.
TEST(TrackerBadge, MovesToTheNearestSpotClearOfEveryWidget) {
    // Boxes are in pixels with y growing downwards, so a positive move in y goes down the screen.
    const vec2 screen(1280.0f, 720.0f);
    const screen_box widgets[] = {{{0, 0}, {1280, 95}},
                                  {{25, 107}, {272, 212}},
                                  {{290, 101}, {1254, 274}},
                                  {{25, 292}, {297, 478}},
                                  {{79, 531}, {1073, 704}}};
    struct badge_case {
        const char* what;
        screen_box badge;
        vec2 move;
    };
    // Moves leave the gap of 4 passed to clear_of. The row ends at y 274, so a badge with its top
    // at 250 goes to 278, a move of 28. Under the band there are only 6 pixels before the row
    // starts at 101, too few for a badge 20 high, so it goes on to 278 as well: 198 from 80.
    // Beside the money, moving 45 left ends at 286, 4 short of the row, and 84 down starts at 216,
    // 4 under the panel.
    const badge_case cases[] = {
        {"clear already", {{400, 400}, {480, 440}}, {0, 0}},
        {"just under the row's foot: down", {{600, 250}, {680, 300}}, {0, 28}},
        {"under the band's foot: down past the row", {{600, 80}, {680, 100}}, {0, 198}},
        {"in the gap beside the money: the corner under it", {{247, 132}, {331, 194}}, {-45, 84}},
        {"at the right edge, under the row: down", {{1200, 200}, {1270, 240}}, {0, 78}},
        {"on the hint's top: up into the room above it", {{30, 300}, {90, 330}}, {0, -42}},
    };
    for (const badge_case& c : cases) {
        const vec2 m = clear_of(c.badge, widgets, screen, 4.0f);
        EXPECT_NEAR(m.x, c.move.x, 0.01f) << c.what;
        EXPECT_NEAR(m.y, c.move.y, 0.01f) << c.what;
        const screen_box moved{c.badge.min + m, c.badge.max + m};
        // Checked against all the widgets, since a move that clears one can land on the next.
        for (const screen_box& w : widgets) EXPECT_FALSE(overlap(moved, w)) << c.what;
    }
    // Boxed in on every side: it stays where it was.
    const screen_box walls[] = {
        {{0, 0}, {1280, 300}}, {{0, 300}, {300, 720}}, {{400, 300}, {1280, 720}}, {{300, 420}, {400, 720}}};
    EXPECT_EQ(clear_of({{320, 310}, {380, 330}}, walls, screen, 4.0f), vec2(0.0f)) << "no gap wide enough";
}
