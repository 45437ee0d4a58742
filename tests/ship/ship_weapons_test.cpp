// Ship guns: selection over the installed guns, the shot clock with
// explicit time steps, the aim, bullets in a real physics scene, and the
// authored gun and bullet looks.
#include "ship/ship_weapons.h"

#include <gtest/gtest.h>

#include <cmath>

#include "items/catalogue_load.h"
#include "platform/physics.h"
#include "save/interaction.h"

namespace {

using platform::vec3;

// Each row feeds one index through TriggerWeapon and then NextWeapon, so a row states both the
// repair of a stale index and the step that follows it.
TEST(WeaponSelection, TriggerAndNextOverTheGuns) {
    struct row {
        const char* name;
        int guns;
        std::int32_t cur;
        // An empty optional means there was no gun to pick, which keeps that case apart from a
        // valid pick of gun 0.
        std::optional<int> trigger;  // the gun the trigger takes
        std::int32_t cur_after_trigger;
        std::optional<int> next;  // then one press of the weapon button
    };
    const row rows[] = {
        {"no gun: nothing, and the save is left alone", 0, 3, std::nullopt, 3, std::nullopt},
        {"one gun", 1, 0, 0, 0, 0},
        {"two guns, first selected", 2, 0, 0, 0, 1},
        {"two guns, second selected: next wraps", 2, 1, 1, 1, 0},
        {"an index from a bigger ship becomes 0", 2, 5, 0, 0, 1},
        {"a negative index becomes 0", 3, -1, 0, 0, 1},
    };
    for (const row& r : rows) {
        // A copy, because both functions take the index by reference and write to it. NextWeapon
        // therefore starts from what TriggerWeapon left: with 2 guns and index 5, the trigger
        // turns 5 into 0 and the button then gives 1.
        std::int32_t cur = r.cur;
        EXPECT_EQ(TriggerWeapon(cur, r.guns), r.trigger) << r.name;
        EXPECT_EQ(cur, r.cur_after_trigger) << r.name;
        EXPECT_EQ(NextWeapon(cur, r.guns), r.next) << r.name;
    }
    // Two presses of the weapon button come back to the first gun.
    std::int32_t cur = 0;
    // The result is dropped here; what counts is that the call moves cur from 0 to 1, so the
    // second press has to wrap back to 0.
    NextWeapon(cur, 2);
    EXPECT_EQ(NextWeapon(cur, 2), 0);
    EXPECT_EQ(cur, 0);
}

TEST(WeaponShotClock, HeldAutoshotFiresAtOnceThenEveryShootTime) {
    struct row {
        const char* name;
        float dt;
        float held;   // seconds the trigger is held
        float total;  // seconds stepped
        WaponType type;
        int shots;
    };
    const row rows[] = {
        {"a second at 30 fps", 1.0f / 30.0f, 1.0f, 1.0f, WaponType::autoshot, 5},
        {"a second at 60 fps", 1.0f / 60.0f, 1.0f, 1.0f, WaponType::autoshot, 5},
        {"a second at 20 fps", 0.05f, 1.0f, 1.0f, WaponType::autoshot, 5},
        {"let go after 0.3 s", 1.0f / 30.0f, 0.3f, 1.0f, WaponType::autoshot, 2},
        {"a ray gun fires no bullets", 1.0f / 30.0f, 1.0f, 1.0f, WaponType::ray, 0},
    };
    for (const row& r : rows) {
        shot_clock c;
        int shots = 0;
        bool first = false;
        // Rounded, not truncated: 1 / (1/30) may come out just under 30 in floats, and a plain
        // cast would then lose a frame.
        const int frames = static_cast<int>(std::lround(r.total / r.dt));
        const int held = static_cast<int>(std::lround(r.held / r.dt));
        for (int f = 0; f < frames; ++f) {
            // The trigger state is set before the step, so frame 0 can already fire. With 0.3 s
            // held at 30 fps, frames 0 to 8 are held and the other 21 are stepped released, which
            // would expose a shot after letting go.
            c.shoot = f < held;
            const bool fired = c.Step(r.dt, r.type);
            shots += fired;
            if (f == 0) first = fired;
        }
        EXPECT_EQ(shots, r.shots) << r.name;
        // The ray row expects no shots, so it has no first shot to check.
        if (r.shots > 0) {
            EXPECT_TRUE(first) << r.name << ": the first shot leaves at once";
        }
    }
}

TEST(WeaponAim, NearestHitThatIsNotTheShipElseAhead) {
    platform::scene s;
    platform::object& ship = s.create("ship");
    platform::object& hull = s.create("hull", &ship);
    platform::object& rock = s.create("rock");
    platform::object& far_rock = s.create("far_rock");
    // The point's z equals the distance, so the expected vector alone tells which hit was chosen.
    auto hit = [](platform::object& o, float d) {
        platform::raycast_hit h;
        h.target = &o;
        h.distance = d;
        h.point = vec3(0, 0, d);
        return h;
    };
    // Covers the ship object and everything below it. The hull is created as the ship's child and
    // is skipped; the rocks are created outside the ship and count.
    const auto own = [&](const platform::raycast_hit& h) {
        return h.target == &ship || h.target->is_descendant_of(ship);
    };
    const vec3 ahead(0, 0, 200);
    struct row {
        const char* name;
        std::vector<platform::raycast_hit> hits;
        vec3 want;
    };
    const row rows[] = {
        {"nothing: shoot_dist ahead", {}, ahead},
        {"only the ship itself", {hit(hull, 2.0f)}, ahead},
        {"the ship's part first, then a rock", {hit(hull, 2.0f), hit(rock, 150.0f)}, vec3(0, 0, 150)},
        // The order of a cast-all is no promise: the nearest wins.
        {"reported far first", {hit(far_rock, 190.0f), hit(rock, 150.0f)}, vec3(0, 0, 150)},
    };
    // Exact comparison works because the chosen hit point, or the fallback, is expected back
    // unaltered.
    for (const row& r : rows) EXPECT_EQ(AimPoint(r.hits, own, ahead), r.want) << r.name;
}

// Counts the damage it takes.
class target final : public platform::component, public IDestructable {
public:
    // Calls and damage are counted apart, so one hit of 20 can't be confused with two hits of 10.
    int hits = 0;
    int taken = 0;
    Health AddDamage(std::int32_t d) override {
        ++hits;
        taken += d;
        return {};
    }
};

// The numbers fit the scene below: at speed 600 a bolt covers 150 units in 0.25 s, well within its
// life of 1 s, and moves 20 units in a step of 1/30 s.
constexpr const char* k_looks = R"({
  "guns": [ { "id": "gun", "weapon_type": "autoshot", "bullet": "bolt", "shoot_dist": 200, "shoot_time": 0.2,
              "length": 2, "color": [0.5, 0.5, 0.5, 1], "accent": [1, 0.4, 0.2, 1] } ],
  "bullets": [ { "id": "bolt", "speed": 600, "damage": 20, "life": 1, "radius": 0.3, "trail": 5,
                 "color": [1, 0.5, 0.3, 1], "impact_color": [1, 0.7, 0.4, 1] } ] })";

TEST(WeaponBullets, AimAtTheSurfaceHitOnceAndNeverTheFiringShip) {
    platform::scene s;
    platform::physics_world physics(s);
    const weapon_looks looks = parse_weapon_looks(k_looks, "looks.json");
    // The message is built only when the check fails, so front() isn't called on the error list of
    // good looks.
    ASSERT_TRUE(looks.ok()) << looks.errors.front();
    // Has to come before the instantiate calls below, which ask for "gun" and "bolt" by the ids
    // used in k_looks.
    register_weapon_templates(s, looks, nullptr, nullptr);

    platform::object& camera = s.create("camera_rig");
    platform::object& gun_obj = s.instantiate("gun");
    gun_obj.set_position({0, 0, 2});
    spaceship_weapon& gun = *gun_obj.get<spaceship_weapon>();
    gun.aim = &camera;
    platform::object& world = s.create("space_system");
    gun.bullet_root = &world;
    // A rock 150 ahead, 20 across: the aim is its near face, not 200 out.
    platform::object& rock = s.create("rock", &world);
    rock.set_position({0, 0, 160});
    rock.add<platform::box_collider>(vec3(20.0f));
    target& hit = rock.add<target>();
    // A trigger volume on the way (a station's entrance) is air to the aim and the bolt.
    platform::object& entrance = s.create("enter", &world);
    entrance.set_position({0, 0, 80});
    entrance.add<platform::box_collider>(vec3(10.0f)).set_trigger(true);
    // No step has run yet, so the positions set above are handed to the physics world before AimAt
    // looks for a surface.
    physics.sync_transforms();
    // The trigger box spans z 75 to 85 and would give about 75 if it counted; a missed rock would
    // give a point near 200.
    EXPECT_NEAR(gun.AimAt().z, 150.0f, 0.01f);

    // The trigger is held for a single step. The clock fires at once, so that gives exactly one
    // shot, and releasing it keeps the gun silent for the rest of the test.
    gun.clock.shoot = true;
    s.step(1.0f / 30.0f);
    gun.clock.shoot = false;
    EXPECT_EQ(gun.shots, 1);
    for (int i = 0; i < 30; ++i) s.step(1.0f / 30.0f);
    EXPECT_EQ(hit.hits, 1);
    EXPECT_EQ(hit.taken, 20);
    EXPECT_EQ(s.find_first<bullet>(), nullptr) << "the bullet goes on the hit";

    // Fired from inside a ship's hull: it flies out through it.
    platform::object& ship = s.create("ship");
    platform::object& hull = s.create("hull", &ship);
    // The box is 4 across and centred on z 3, so it spans z 1 to 5 and the bolt placed at z 2
    // starts inside it.
    hull.set_position({0, 0, 3});
    hull.add<platform::box_collider>(vec3(4.0f));
    target& own = hull.add<target>();
    platform::object& b = s.instantiate("bolt", &world);
    b.set_position_and_rotation({0, 0, 2}, platform::look_rotation(platform::k_forward));
    // This bolt doesn't come from a gun, so the test names the shooter itself; that is how the
    // bolt can tell the hull belongs to its own ship.
    b.get<bullet>()->shooter = &ship;
    for (int i = 0; i < 30; ++i) s.step(1.0f / 30.0f);
    EXPECT_EQ(own.hits, 0);
    // The count runs on from the first bolt: one hit then and one now.
    EXPECT_EQ(hit.hits, 2);
}

TEST(WeaponLooks, ShippedGunsCoverTheCatalogueAndBrokenRecordsAreNamed) {
    const weapon_looks& shipped = shipped_weapon_looks();
    ASSERT_TRUE(shipped.ok()) << shipped.errors.front();
    const catalogue_load_result cat = load_catalogue(shipped_catalogue_path());
    ASSERT_TRUE(cat.errors.empty());
    // An empty result means that the looks cover the weapon objects the catalogue's records ask
    // for.
    EXPECT_TRUE(check_weapon_objs(cat.catalogue, shipped, "catalogue.json").empty());
    // Looks without a single gun, so the same catalogue must now produce errors.
    weapon_looks none;
    const auto missing = check_weapon_objs(cat.catalogue, none, "catalogue.json");
    ASSERT_FALSE(missing.empty());
    EXPECT_NE(missing.front().find("record 'spaceship_techs_datas/blaster': weapon_obj: 'weapons/blaster'"),
              std::string::npos);

    struct broken {
        const char* name;
        const char* text;
        const char* message;
    };
    // Apart from the first two rows, which are about the bullet reference, a row breaks one field
    // and keeps the rest valid. The second gives no weapon_type and still needs a bullet, so a gun
    // without a type is held to the autoshot rule.
    const broken rows[] = {
        {"a gun's bullet is missing", R"({"guns": [{"id": "g", "bullet": "x"}], "bullets": []})",
         "f.json:1: record 'g': bullet: 'x' is no bullet of the file"},
        {"an autoshot gun without bullet", R"({"guns": [{"id": "g"}]})", "record 'g': bullet: missing"},
        {"unknown gun type",
         R"({"guns": [{"id": "g", "weapon_type": "laser", "bullet": "b"}], "bullets": [{"id": "b"}]})",
         "record 'g': weapon_type: 'laser' is not a weapon type (autoshot or ray)"},
        {"bad speed", R"({"bullets": [{"id": "b", "speed": 0}]})",
         "record 'b': speed: must be from 1 to 10000"},
        {"unknown field", R"({"bullets": [{"id": "b", "spin": 1}]})", "record 'b': spin: unknown field"},
    };
    for (const broken& r : rows) {
        const weapon_looks l = parse_weapon_looks(r.text, "f.json");
        ASSERT_FALSE(l.ok()) << r.name;
        bool found = false;
        // Searches the whole list for a part of the text, so further errors or a file prefix don't
        // matter.
        for (const std::string& e : l.errors) found = found || e.find(r.message) != std::string::npos;
        EXPECT_TRUE(found) << r.name << ": " << l.errors.front();
    }
}

}  // namespace
