// Floating origin: threshold, who moves, physics at once, save and load.
#include "universe/coordinates_shifting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fakes/recording_roots.h"
#include "fakes/recording_saves.h"
#include "platform/physics.h"
#include "save/save_codec.h"
#include "save/save_records.h"
#include "universe/gen_planets.h"

namespace {

class FloatingOrigin : public ::testing::Test {
protected:
    FloatingOrigin() : physics(scene) {
        root = &scene.create("space_system");
        root->add<planets_root>();
        // Hangs under the root, so moving the root carries it along. The ship and the rig stand
        // outside the root and have to be moved separately.
        planet = &scene.create("planet", root);
        planet->set_position({700000, 0, 0});
        planet->add<platform::sphere_collider>(100.0f);
        ship = &scene.create("ship");
        // Kinematic, so gravity and contacts do not move the ship during a step and the tests can
        // compare its position exactly.
        ship->add<platform::rigid_body>(1.0f, platform::body_kind::kinematic);
        ship->add<platform::box_collider>(platform::vec3(10.0f));
        rig = &scene.create("camera_rig");
        shifter = &scene.create("origin").add<coordinates_shifting>();
        save.spaceship_state = std::make_shared<CurSpaceshipState>();
        // The player is left unset here, which stands for flying. Tests on foot fill it in before
        // calling Init.
        roots.ship = ship;
        roots.rig = rig;
    }

    void place(const platform::vec3& ship_at, const platform::vec3& rig_offset) {
        ship->set_position(ship_at);
        rig->set_position(ship_at + rig_offset);
    }
    // Reads what the shifter recorded, so call it only after a shift, a reset or a shifting Init.
    platform::vec3 saved_offset() const { return save.spaceship_state->coordinates_pos->GetPos(); }

    platform::scene scene;
    platform::physics_world physics;
    platform::object* root = nullptr;
    platform::object* planet = nullptr;
    platform::object* ship = nullptr;
    platform::object* rig = nullptr;
    platform::object* player = nullptr;
    coordinates_shifting* shifter = nullptr;
    GameSave save;
    recording_roots roots;
    // Points at the save above, so whatever the shifter stores can be read back from there.
    recording_saves saves{&save};
};

TEST_F(FloatingOrigin, ExactlyAtTheThresholdNothingMovesJustPastItOneShift) {
    shifter->Init(roots, saves, false, false, {});
    std::vector<platform::vec3> told;  // what keeps world positions of its own hears of each shift
    shifter->on_shifted = [&](const platform::vec3& d) { told.push_back(d); };
    // Rig exactly 50000 from the origin: not beyond, no shift.
    place({50000, 0, -10}, {0, 0, 10});
    // Guards the setup: -10 + 10 cancels without rounding, so the rig is exactly on the limit and
    // the test really exercises the strict comparison.
    ASSERT_EQ(glm::length(rig->position()), 50000.0f);
    scene.step(0.02f);
    EXPECT_EQ(ship->position(), platform::vec3(50000, 0, -10));
    EXPECT_EQ(root->position(), platform::vec3(0.0f));
    EXPECT_TRUE(told.empty());

    // The next float above 50000, about 0.004 further out, is the smallest step that can count as
    // beyond.
    const float past = std::nextafter(50000.0f, 1e9f);
    place({past, 0, -10}, {0, 0, 10});
    scene.step(0.02f);
    EXPECT_EQ(ship->position(), platform::vec3(0.0f));     // exactly the origin
    EXPECT_EQ(rig->position(), platform::vec3(0, 0, 10));  // ship-relative, not snapped
    EXPECT_EQ(root->position(), platform::vec3(-past, 0, 10));
    // The whole world moves by minus the ship's old position, (-past, 0, 10), so distances between
    // ship, rig and planet stay as they were.
    EXPECT_EQ(planet->position(), platform::vec3(700000 - past, 0, 10));
    EXPECT_EQ(saved_offset(), root->position());
    // Opposite in sign to the saved offset: this is where the ship would stand had the origin
    // never moved, while the offset is how far the root was moved.
    EXPECT_EQ(shifter->cur_pos, platform::vec3(past, 0, -10));
    EXPECT_EQ(told, std::vector<platform::vec3>{platform::vec3(-past, 0, 10)});

    const platform::vec3 after = root->position();
    scene.step(0.02f);  // near the origin now: no second shift
    EXPECT_EQ(root->position(), after);
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(FloatingOrigin, OnFootThePlayerKeepsItsPlaceRelativeToTheShip) {
    player = &scene.create("player");
    roots.player = player;  // on foot
    shifter->Init(roots, saves, false, false, {});
    place({60000, 0, 0}, {0, 2, -6});
    // 20 from the ship, and still 20 once both have moved by -60000. Left out of the shift, the
    // player would be stranded 60000 away.
    player->set_position({60020, 0, 0});
    scene.step(0.02f);
    EXPECT_EQ(ship->position(), platform::vec3(0.0f));
    EXPECT_FLOAT_EQ(glm::length(player->position()), 20.0f);
    EXPECT_EQ(rig->position(), platform::vec3(0, 2, -6));
}

TEST_F(FloatingOrigin, OnFootFarFromTheShipTheViewerComesToTheOrigin) {
    player = &scene.create("player");
    roots.player = player;  // on foot
    shifter->Init(roots, saves, false, false, {});
    // The ship is already at the origin, so centring on it would move nothing and the rig would
    // stay past the threshold, asking for a shift again each frame. Here the viewer has to be the
    // centre.
    ship->set_position({0, 0, 0});
    player->set_position({80000, 0, 0});
    rig->set_position({80000, 2, -6});
    scene.step(0.02f);
    EXPECT_LE(glm::length(rig->position()), 10.0f);
    EXPECT_EQ(ship->position(), platform::vec3(-80000, -2, 6));  // still 80000 from the viewer
    const platform::vec3 root_after = root->position();
    for (int i = 0; i < 5; ++i) scene.step(0.02f);
    EXPECT_EQ(root->position(), root_after);  // one shift, not one per frame
}

TEST_F(FloatingOrigin, PhysicsSeesTheMovedTransformsAtOnce) {
    shifter->Init(roots, saves, false, false, {});
    place({90000, 0, 0}, {0, 0, 0});
    // Gives physics the old positions first. The rays below then hit only if Shift itself passes
    // the new ones on.
    physics.sync_transforms();
    // Called directly because stepping the scene could refresh the colliders by itself and hide a
    // missing update.
    shifter->Shift();
    // No physics step in between: the ship's collider is at the origin already.
    const auto at_ship = physics.raycast({0, 50, 0}, {0, -1, 0}, 100.0f);
    ASSERT_TRUE(at_ship);
    EXPECT_EQ(at_ship->target, ship);
    // The planet has moved only through its parent, so its collider must follow an inherited
    // transform. The ray starts 500 above the centre of a sphere of radius 100 and meets it after
    // 400, well within its 1000 length.
    const auto at_planet =
        physics.raycast(planet->position() + platform::vec3(0, 500, 0), {0, -1, 0}, 1000.0f);
    ASSERT_TRUE(at_planet);
    EXPECT_EQ(at_planet->target, planet);
}

TEST_F(FloatingOrigin, NewGameInitCentresOnTheShipAndRecordsTheOffset) {
    place({123456, -500, 42}, {0, 3, -8});
    shifter->Init(roots, saves, true, false, {999, 999, 999});  // pos ignored without shift_to
    // No frame has been stepped, so the move comes from Init and not from the distance check.
    EXPECT_EQ(ship->position(), platform::vec3(0.0f));
    EXPECT_EQ(root->position(), platform::vec3(-123456, 500, -42));
    EXPECT_EQ(saved_offset(), root->position());
    EXPECT_TRUE(shifter->can_shift);
}

TEST_F(FloatingOrigin, SaveAfterShiftAndLoadRestoresTheSameFrame) {
    player = &scene.create("player");
    roots.player = player;  // on foot
    shifter->Init(roots, saves, false, false, {});
    place({70000, 10, 0}, {0, 2, -6});
    player->set_position({70015, 10, 0});
    // The rig is beyond the threshold, so this step moves the world by (-70000, -10, 0). The poses
    // saved next are relative to the new origin: the ship at zero and the player at (15, 0, 0).
    scene.step(0.02f);
    save.spaceship_state->position = std::make_shared<TRS>(ship->position());
    save.player_data = std::make_shared<PlayerOutData>();
    save.player_data->position = std::make_shared<TRS>(player->position());
    const platform::vec3 root_before = root->position();
    const platform::vec3 planet_from_ship = planet->position() - ship->position();

    // Going through bytes means the offset must survive encoding and decoding, not just sit in the
    // object that was written.
    const auto bytes = save::write_save(save);
    const save::save_read_result loaded = save::read_save(bytes);
    ASSERT_TRUE(loaded.game) << loaded.error;

    // A fresh world, built the way loading does: ship at its pose, then Init
    // with the saved offset, then the player.
    platform::scene world;
    platform::object& root2 = world.create("space_system");
    root2.add<planets_root>();
    platform::object& planet2 = world.create("planet", &root2);
    // Local, because the planet's place under the root is what stays fixed. Init moves the root,
    // and the planet ends at 700000 - 70000 = 630000.
    planet2.set_local_position({700000, 0, 0});
    recording_roots h;
    recording_saves loaded_saves(loaded.game.get());
    h.ship = &world.create("ship");
    h.rig = &world.create("rig");
    h.player = &world.create("player");
    h.ship->set_position(loaded.game->spaceship_state->position->GetPos());
    // With both flags set the root goes to the given offset. Centring on the ship instead would
    // find it at zero already and lose the 70000.
    world.create("origin").add<coordinates_shifting>().Init(
        h, loaded_saves, true, true, loaded.game->spaceship_state->coordinates_pos->GetPos());
    // The saved pose already belongs to the shifted frame, so it is applied as it stands. Adding
    // the offset again would throw the player far from the ship.
    h.player->set_position(loaded.game->player_data->position->GetPos());

    EXPECT_EQ(root2.position(), root_before);
    EXPECT_EQ(planet2.position() - h.ship->position(), planet_from_ship);
    EXPECT_EQ(h.player->position() - h.ship->position(), player->position() - ship->position());
}

TEST_F(FloatingOrigin, ResetShiftAfterAWarpSavesZero) {
    shifter->Init(roots, saves, false, false, {});
    place({80000, 0, 0}, {0, 0, -5});
    shifter->Shift();
    // Plays the part of the warp, which leaves the ship at the origin of a new system where the
    // old offset means nothing.
    ship->set_position(platform::vec3(0.0f));
    shifter->ResetShift();
    EXPECT_EQ(root->position(), platform::vec3(0.0f));
    // The reset drops the rig's 5 units behind the ship too, unlike a shift, which keeps them.
    EXPECT_EQ(rig->position(), platform::vec3(0.0f));
    EXPECT_EQ(saved_offset(), platform::vec3(0.0f));
    EXPECT_EQ(shifter->cur_pos, platform::vec3(0.0f));
}

TEST_F(FloatingOrigin, RigCarriedByTheShipMovesOnce) {
    rig->set_parent(ship, false);
    // Moving the ship already carries the rig from z 59994 to -6. Shifting the rig separately as
    // well would send it to -60006.
    rig->set_local_position({0, 2, -6});
    shifter->Init(roots, saves, false, false, {});
    ship->set_position({0, 0, 60000});
    scene.step(0.02f);
    EXPECT_EQ(ship->position(), platform::vec3(0.0f));
    EXPECT_EQ(rig->position(), platform::vec3(0, 2, -6));
}

}  // namespace
