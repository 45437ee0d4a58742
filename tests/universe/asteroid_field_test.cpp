// Asteroid fields: where a recycled rock goes, where rocks hide, the pool
// kept round the rig frame by frame, breaking a rock, the trigger switch,
// and the authored looks.
#include "universe/asteroid_field.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics.h"
#include "universe/asteroid_templates.h"

namespace {

using platform::vec3;

// Rounding can push the dot product of two unit vectors a hair past 1, where acos gives NaN and
// each angle check would fail, hence the clamp. Neither vector may have zero length, because
// normalizing it divides by zero.
float degrees_between(const vec3& a, const vec3& b) {
    const float c = glm::dot(glm::normalize(a), glm::normalize(b));
    return glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
}

TEST(AsteroidRenewPos, AheadOfTheRigAtFourTenthsOfTheReachForAnyPose) {
    struct row {
        const char* name;
        platform::quat rot;
        vec3 at;
    };
    const row rows[] = {
        {"identity at the origin", platform::identity_rotation(), vec3(0.0f)},
        {"turned and far out", platform::euler(30.0f, 120.0f, 15.0f), vec3(4.0e4f, -2.0e3f, 7.0e3f)},
        {"looking straight up", platform::euler(-90.0f, 0.0f, 0.0f), vec3(5.0f, 6.0f, 7.0f)},
    };
    for (const row& r : rows) {
        const rig_frame f{r.at, r.rot * platform::k_forward, r.rot * platform::k_up,
                          r.rot * platform::k_right};
        // Reseeding for each pose gives all three the same 200 pairs of angles, so a failure in
        // one row comes from the pose and not from luckier draws.
        platform::xorshift_random rnd(1234);
        for (int i = 0; i < 200; ++i) {
            const vec3 p = RenewPos(f, 1000.0f, rnd);
            const vec3 d = p - r.at;
            // 400 is 0.4 of the 1000 reach. The slack covers subtracting positions near 40000,
            // where neighbouring floats lie about 0.004 apart.
            EXPECT_NEAR(glm::length(d), 400.0f, 0.05f) << r.name;
            // Yaw then pitch, each within 45 degrees: never more than 60 off the view.
            EXPECT_LE(degrees_between(d, f.forward), 60.01f) << r.name;
            // Yaw turns about the up axis first, so the part of the direction along up is cos(yaw)
            // times sin(pitch), at most sin 45. The angle to the up axis therefore stays between
            // 45 and 135 degrees.
            EXPECT_LE(std::abs(90.0f - degrees_between(d, f.up)), 45.01f) << r.name << ": pitch";
        }
    }
    // Exactly two draws per placement, the yaw first.
    platform::xorshift_random a(77), b(77);
    // The expected point below adds no position and turns (0, 0, 400), so this relies on a default
    // frame standing at the origin and looking along +z.
    const rig_frame f;
    const vec3 p = RenewPos(f, 1000.0f, a);
    const float a1 = b.range(-45.0f, 45.0f);
    const float a2 = b.range(-45.0f, 45.0f);
    // Equal states mean RenewPos consumed exactly what the two range calls did. One more draw, or
    // a retry loop, would shift whatever is drawn next from a shared generator.
    EXPECT_EQ(a.state(), b.state());
    // The pitch turns about the frame's own right axis, not the yawed one. Swapping the two
    // rotations gives another point as soon as both angles differ from zero.
    const vec3 want = platform::angle_axis(a2, f.right) * (platform::angle_axis(a1, f.up) * vec3(0, 0, 400));
    EXPECT_NEAR(glm::distance(p, want), 0.0f, 1e-3f);
}

TEST(AsteroidSystemObjects, PlanetsClearTheirAtmosphereFromTheSurfaceTheStationItsRegion) {
    platform::scene s;
    platform::object& station = s.create("station");
    platform::object& planet = s.create("planet");
    planet.set_position({200000.0f, 0.0f, 0.0f});
    // An object hides rocks up to the sum of its two numbers: 3000 + 0 from the station's centre,
    // 5000 + 100000 = 105000 from the planet's.
    const std::vector<SystemObject> objects = {{&station, 3000.0f, 0.0f}, {&planet, 5000.0f, 100000.0f}};
    struct row {
        const char* name;
        vec3 at;
        bool hidden;
    };
    const row rows[] = {
        {"inside the station's region", {0, 0, 2999}, true},
        {"just outside it", {0, 0, 3001}, false},
        // Measured from the centre this would be far outside a 5000 radius.
        {"in the planet's atmosphere", {200000 - 104000, 0, 0}, true},
        {"just above the atmosphere", {200000 - 105001, 0, 0}, false},
        {"open space", {0, 50000, 0}, false},
    };
    for (const row& r : rows) EXPECT_EQ(IsNearSystemObject(r.at, objects), r.hidden) << r.name;
    // The list still holds the station's entry after this, so the check has to notice that the
    // object is gone. The planet is 200000 away and cannot hide the point asked about.
    s.destroy(station);
    EXPECT_FALSE(IsNearSystemObject({0, 0, 10}, objects)) << "a destroyed object hides nothing";
}

// A field over one plain template, stepped frame by frame.
class AsteroidField : public ::testing::Test {
protected:
    AsteroidField() : physics(scene) {
        scene.register_template("rock", [](platform::object& o) {
            o.set_layer(k_layer_asteroid);
            o.add<platform::sphere_collider>(5.0f);
            asteroid a;
            // This is the upper bound for a rock's speed: the rocks made from the template are
            // expected to tumble at anything from 0 to 2.
            a.rotate_speed = 2.0f;
            a.health.all_health = 50;
            o.add<asteroid>(std::move(a));
        });
        rig = &scene.create("camera_rig");
        field = &scene.create("asteroid_fields").add<asteroid_manager>();
        field->templates = {"rock"};
        field->camera_rig = rig;
        // A rock about to break offers its material here, and false means nobody took it. The flag
        // is read at each call, so a test can fill and empty the hold midway.
        field->gains = [this](RawMaterialType t, std::int32_t n) {
            if (full) return false;
            gained_type = t;
            gained += n;
            return true;
        };
        // Pins the shared generator so that draws left over from earlier tests cannot change this
        // one.
        platform::global_random().set_seed(99);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) scene.step(1.0f / 30.0f);
    }
    // The list holds weak references, so an entry whose rock is gone counts as not shown instead
    // of being followed.
    int shown() const {
        int n = 0;
        for (const auto& w : field->cur_asteroids) n += w && w->owner().active_self();
        return n;
    }

    // Must stay declared before the physics world, which is constructed from it and has to be
    // destroyed first.
    platform::scene scene;
    platform::physics_world physics;
    platform::object* rig = nullptr;
    asteroid_manager* field = nullptr;
    // Starts as something other than the iron a test expects, so that check cannot pass without a
    // delivery.
    RawMaterialType gained_type = RawMaterialType::beryllium;
    int gained = 0;
    bool full = false;
};

TEST_F(AsteroidField, FillsOnePerFrameRefillsAfterMiningAndRecyclesWhatFallsBehind) {
    frames(5);
    EXPECT_TRUE(field->cur_asteroids.empty()) << "hidden fields create nothing";
    field->SetCanDraw(true);
    frames(50);
    EXPECT_EQ(field->cur_asteroids.size(), 50u) << "one rock per frame";
    // 50 + 60 frames could make 110 rocks. The field stops at 100, so the last ten frames create
    // nothing.
    frames(60);
    ASSERT_EQ(field->cur_asteroids.size(), 100u);
    EXPECT_FALSE(field->creating());
    for (const auto& w : field->cur_asteroids) {
        // The rig has not moved from the origin, so a rock's distance from the origin is its
        // distance from the rig.
        EXPECT_LE(glm::length(w->owner().position()), 1000.0f);
        EXPECT_NEAR(glm::length(w->axis), 1.0f, 1e-5f) << "the tumble axis is a unit vector";
        EXPECT_GE(w->rotate_speed, 0.0f);
        EXPECT_LE(w->rotate_speed, 2.0f);
        EXPECT_GE(w->count, 1);
        EXPECT_LE(w->count, 9);
    }

    // Ten mined: back to a hundred within ten frames.
    for (int i = 0; i < 10; ++i) field->cur_asteroids[static_cast<size_t>(i)]->AddDamage(1000);
    // 1000 damage is far beyond the template's 50 health and the hold has room, so all ten rocks
    // break. One new rock per frame then needs exactly these ten frames.
    frames(10);
    EXPECT_EQ(field->cur_asteroids.size(), 100u);

    // One left 1001 behind the rig comes back 400 ahead.
    asteroid& a = *field->cur_asteroids.front();
    // Turning the rig first separates ahead of the view from ahead along the world's +z. A rock
    // recycled along a fixed axis would miss the 60 degree limit or land there only by chance.
    rig->set_rotation(platform::euler(0.0f, 70.0f, 0.0f));
    a.owner().set_position(rig->position() - rig->forward() * 1001.0f);
    frames(1);
    const vec3 d = a.owner().position() - rig->position();
    EXPECT_NEAR(glm::length(d), 400.0f, 0.05f);
    EXPECT_LE(degrees_between(d, rig->forward()), 60.01f);
}

TEST_F(AsteroidField, HiddenInARegionNothingShowsMovesOrGrows) {
    field->SetCanDraw(true);
    frames(40);
    field->SetCanDraw(false);
    const size_t n = field->cur_asteroids.size();
    // Checked before another frame runs: switching the field off has to hide existing rocks at
    // once.
    EXPECT_EQ(shown(), 0);
    asteroid& a = *field->cur_asteroids.front();
    // Five times the 1000 reach, so a field being drawn would bring this rock back on its next
    // update. The exact comparison below shows that nothing touched it in 30 frames.
    a.owner().set_position({0, 0, -5000});
    frames(30);
    EXPECT_EQ(field->cur_asteroids.size(), n);
    EXPECT_EQ(a.owner().position(), vec3(0, 0, -5000)) << "no recycling while hidden";
    EXPECT_EQ(shown(), 0);

    // Out again with a station at the rig: nothing within its region shows.
    platform::object& station = scene.create("station");
    // Set before Init hands over the station, so the radius is available as soon as the field
    // wants it.
    field->clear_radius = [](platform::object&) { return 3000.0f; };
    field->Init({}, &station);
    field->SetCanDraw(true);
    // The rock left 5000 away is outside the 3000 region until it is recycled to 400 from the rig.
    // Two frames leave room for that and for hiding it afterwards.
    frames(2);
    EXPECT_EQ(shown(), 0) << "every rock lies within 1000 of the rig, inside the region";
}

TEST_F(AsteroidField, BreakingGivesTheMaterialOnceAndAFullHoldKeepsTheRock) {
    field->SetCanDraw(true);
    frames(3);
    asteroid& a = *field->cur_asteroids.front();
    a.raw_material = RawMaterialType::iron;
    a.count = 4;
    EXPECT_EQ(a.AddDamage(20).cur_heath, 30);
    full = true;
    // 30 - 40 would break the rock, but the refused delivery holds it at 1, so a later hit can try
    // again.
    EXPECT_EQ(a.AddDamage(40).cur_heath, 1) << "nothing takes it: the rock stays";
    EXPECT_FALSE(a.dead);
    full = false;
    // Taken before the last blow because the plain reference dangles after it. The weak one must
    // read empty straight away, with no frame stepped in between.
    platform::weak<asteroid> w(&a);
    EXPECT_EQ(a.AddDamage(5).cur_heath, 0);
    EXPECT_FALSE(w) << "broken rocks are destroyed";
    // Exactly one delivery of 4. Had the refused attempt been counted as well, this would be 8.
    EXPECT_EQ(gained, 4);
    EXPECT_EQ(gained_type, RawMaterialType::iron);
}

TEST_F(AsteroidField, TriggerSwitchCoversRocksMadeWhileItIsOn) {
    field->SetCanDraw(true);
    frames(5);
    field->SetToTriggers(true);
    frames(5);
    // Five rocks existed before the switch and five were made after it, so the loop covers both
    // ways a collider can become a trigger.
    ASSERT_EQ(field->cur_asteroids.size(), 10u);
    for (const auto& w : field->cur_asteroids)
        EXPECT_TRUE(w->owner().get<platform::collider>()->is_trigger());
    field->SetToTriggers(false);
    for (const auto& w : field->cur_asteroids)
        EXPECT_FALSE(w->owner().get<platform::collider>()->is_trigger());
}

TEST(AsteroidLooks, ShippedFieldLoadsAndBrokenRecordsAreNamed) {
    const asteroid_field_data& shipped = shipped_asteroid_field();
    ASSERT_TRUE(shipped.ok()) << shipped.errors.front();
    EXPECT_GE(shipped.templates.size(), 3u);
    EXPECT_LE(shipped.templates.size(), 6u);
    for (const asteroid_template& t : shipped.templates) {
        // The collision hull and the drawn rock are closed and within bounds.
        const rock_shape hull = make_rock(t, 1);
        ASSERT_EQ(hull.positions.size(), 80u * 3u) << t.id;
        // The farthest a corner may lie: the radius along the most stretched axis, plus the
        // roughness as a fraction. A radius of 10, a largest stretch of 1.2 and a roughness of 0.1
        // would allow 13.2.
        const float reach =
            t.radius * std::max({t.stretch.x, t.stretch.y, t.stretch.z}) * (1.0f + t.roughness);
        // Corners are not shared, so three consecutive positions form one triangle. Their sum is
        // three times its centre, and a normal agreeing with that direction points away from the
        // middle of the rock.
        for (size_t i = 0; i < hull.positions.size(); i += 3) {
            const vec3& p = hull.positions[i];
            EXPECT_LE(glm::length(p), reach) << t.id;
            // Faces point outward.
            EXPECT_GT(glm::dot(hull.normals[i], p + hull.positions[i + 1] + hull.positions[i + 2]), 0.0f)
                << t.id;
        }
    }

    struct broken {
        const char* name;
        const char* text;
        const char* message;
    };
    // The first row also pins the file and line prefix. The others match only the part naming the
    // record or field and the reason.
    const broken rows[] = {
        {"unknown material", R"({"templates": [{"id": "a", "raw_material": "cheese"}]})",
         "f.json:1: record 'a': raw_material: 'cheese' is not a raw material"},
        {"no material", R"({"templates": [{"id": "a"}]})", "record 'a': raw_material: missing"},
        {"unknown field", R"({"templates": [{"id": "a", "raw_material": "iron", "shine": 1}]})",
         "record 'a': shine: unknown field"},
        {"radius out of range", R"({"templates": [{"id": "a", "raw_material": "iron", "radius": 0}]})",
         "record 'a': radius: must be from 0.5 to 200"},
        {"empty list", R"({"templates": []})", "templates: expected a non-empty list"},
        {"twice",
         R"({"templates": [{"id": "a", "raw_material": "iron"}, {"id": "a", "raw_material": "iron"}]})",
         "record 'a': id: given twice"},
    };
    for (const broken& b : rows) {
        const asteroid_field_data d = parse_asteroid_field(b.text, "f.json");
        ASSERT_FALSE(d.ok()) << b.name;
        bool found = false;
        // One broken record may raise several errors, so the expected text may appear in any of
        // them, in any order.
        for (const std::string& e : d.errors) found = found || e.find(b.message) != std::string::npos;
        EXPECT_TRUE(found) << b.name << ": " << d.errors.front();
    }
}

}  // namespace
