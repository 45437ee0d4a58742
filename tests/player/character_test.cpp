/*
 * Steps a character through a small world with a ball-shaped planet at the origin and checks its
 * motion, camera, swimming, suit energy, damage and footsteps. Each test builds its own
 * player_world, spawns a character, writes input or state directly, advances by frames or seconds,
 * and then reads the motor, the save data or the recorded events. Input stays as written until the
 * test changes it, so a held button or stick acts through all the steps in between. Tests that
 * measure movement first let the character settle on the ground.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/animator.h"
#include "player_fixture.h"

using platform::vec3;

namespace {

float angle_between(const vec3& a, const vec3& b) {
    return platform::angle(a, b);
}

}  // namespace

TEST(CharacterMotion, StandsUprightAnywhereOnTheBall) {
    // The directions cover the pole, the side, the underside and a skewed spot. Some are not unit
    // length, hence the normalizing before the comparison with the up axis below.
    for (const vec3 dir : {vec3(0, 1, 0), vec3(1, 0, 0), vec3(0, -1, 0.3f), vec3(-0.5f, 0.2f, -1)}) {
        player_world w;
        character& c = w.spawn(dir, 1.0f);
        w.seconds(2.0f);
        EXPECT_TRUE(c.motor()->grounded()) << dir.x << "," << dir.y << "," << dir.z;
        EXPECT_NEAR(w.height_of(c), 0.0f, 0.08f);
        EXPECT_LT(angle_between(c.owner().up(), platform::normalized(dir)), 1.0f);
        EXPECT_LT(glm::length(c.motor()->momentum()), 0.2f);
    }
}

TEST(CharacterMotion, WalksAndRunsAlongTheCurvedGroundWithMomentum) {
    player_world w;
    character& c = w.spawn({0, 1, 0});
    w.seconds(1.0f);
    mobile_input& in = *c.input();
    in.has_joystick = true;
    in.stick = {0.0f, 1.0f};
    w.frames(2);
    // Momentum: the speed builds up over a few steps, not at once.
    const float early = glm::length(c.motor()->momentum());
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(early, c.normal_speed);
    const vec3 start = c.owner().position();
    w.seconds(5.0f);
    const float walked = glm::length(c.owner().position() - start);
    // The measured distance is a straight chord through the curved ground, a little shorter than
    // the path walked. The tolerance of 2 covers that and the time spent speeding up.
    EXPECT_NEAR(walked, 5.0f * c.normal_speed, 2.0f);
    EXPECT_NEAR(w.height_of(c), 0.0f, 0.1f);
    EXPECT_TRUE(c.motor()->grounded());
    // Facing the way it walks.
    const vec3 v = c.motor()->momentum();
    EXPECT_LT(angle_between(c.model()->forward(), v), 10.0f);

    in.Run(true);
    // Run takes effect inside the call, so the flag can be checked before another step.
    EXPECT_TRUE(c.is_runing);
    const vec3 run_start = c.owner().position();
    w.seconds(3.0f);
    EXPECT_NEAR(glm::length(c.owner().position() - run_start), 3.0f * c.run_speed, 3.0f);
    in.Run(false);
    in.stick = {0.0f, 0.0f};
    w.seconds(1.0f);
    EXPECT_LT(glm::length(c.motor()->momentum()), 0.1f);
}

TEST(CharacterMotion, JumpsOnAPressAndLandsAgain) {
    player_world w;
    character& c = w.spawn({1, 0, 0});
    w.seconds(1.0f);
    c.input()->is_jump = true;
    w.frames(6);
    EXPECT_FALSE(c.motor()->grounded());
    EXPECT_GT(w.height_of(c), 0.5f);
    w.seconds(2.0f);  // still held: a held button does not jump again
    EXPECT_EQ(c.motor()->jumps(), 1);
    EXPECT_TRUE(c.motor()->grounded());
    c.input()->is_jump = false;
    // The release has to last through a step. Setting the flag false and true again with no step
    // between would look to the motor like one long press.
    w.frames(1);
    c.input()->is_jump = true;
    w.frames(3);
    EXPECT_EQ(c.motor()->jumps(), 2);
}

TEST(CharacterMotion, SteepSlopesGiveNoFooting) {
    player_world w;
    // A wall-like ramp at 70 degrees beside the ball's north pole.
    platform::object& ramp = w.s.create("ramp");
    ramp.add<platform::box_collider>(vec3(10.0f, 0.5f, 10.0f));
    ramp.set_position({0.0f, 110.0f, 0.0f});
    ramp.set_rotation(platform::angle_axis(70.0f, platform::k_right));
    character& c = w.spawn({0, 1, 0}, 11.5f);
    // Moves the character from its spawn point to 2.5 above the ramp's centre, so that it comes
    // down on the tilted face.
    c.owner().set_position({0.0f, 112.5f, 0.0f});
    w.frames(10);
    EXPECT_FALSE(c.motor()->grounded());
    w.seconds(3.0f);
    EXPECT_LT(w.height_of(c), 1.0f);  // slid off onto the ball
}

// Real terrain is rarely level: standing still on a walkable slope the
// character stays where it stopped instead of creeping downhill.
TEST(CharacterMotion, StandsStillOnAGentleSlope) {
    for (const float tilt : {10.0f, 25.0f}) {
        player_world w;
        platform::object& ramp = w.s.create("ramp");
        ramp.add<platform::box_collider>(vec3(20.0f, 0.5f, 20.0f));
        ramp.set_position({0.0f, 101.0f, 0.0f});
        ramp.set_rotation(platform::angle_axis(tilt, platform::k_right));
        character& c = w.spawn({0, 1, 0}, 3.0f);
        w.seconds(2.0f);
        ASSERT_TRUE(c.motor()->grounded()) << tilt;
        // Taken after two seconds, once the landing is over. Less than 0.01 of drift in the next
        // three seconds means a creep below about 0.0033 per second.
        const vec3 rest = c.owner().position();
        w.seconds(3.0f);
        EXPECT_LT(glm::length(c.owner().position() - rest), 0.01f) << tilt << " degrees";
    }
}

TEST(CharacterCamera, RigFollowsTheCameraTargetLocked) {
    player_world w;
    character& c = w.spawn({0, 1, 0});
    w.seconds(0.5f);
    c.Look(90.0f, 0.0f);
    w.frames(1);
    // Locked means no smoothing lag: one frame after the turn the rig must already match the
    // target in both position and rotation.
    EXPECT_LT(glm::length(w.rig->position() - c.camera_target()->position()), 1e-3f);
    EXPECT_LT(platform::angle(w.rig->rotation(), c.camera_target()->rotation()), 0.1f);
    // Looking is clamped above and below.
    c.Look(0.0f, 500.0f);
    // An exact comparison works because clamping returns the limit itself. The request of 500 is
    // far past either end.
    EXPECT_EQ(c.pitch(), c.max_pitch);
    c.Look(0.0f, -500.0f);
    EXPECT_EQ(c.pitch(), c.min_pitch);
}

// The camera boom never ends inside something solid: a wall put behind the
// player pulls it in at once, the ground stops it when looking up from
// below, and it eases back out once the way is clear.
TEST(CharacterCamera, BoomPullsInAtSolidsAndEasesBackOut) {
    player_world w;
    character& c = w.spawn({0, 1, 0});
    w.seconds(1.0f);
    // The unobstructed boom is as long as the camera's offset vector: offsets of 0, 3 and 4, for
    // example, would give a length of 5.
    const float full = glm::length(vec3(c.shoulder_offset, c.camera_height, c.camera_distance));
    EXPECT_NEAR(c.boom(), full, 1e-3f) << "nothing in the way";

    // A wall two metres behind the head, wider than the boom swings.
    platform::object& wall = w.s.create("wall");
    const platform::object& head = *c.owner().find("camera_yaw");
    wall.set_position(head.position() - c.owner().forward() * 2.0f);
    wall.set_rotation(c.owner().rotation());
    wall.add<platform::box_collider>(vec3(8.0f, 8.0f, 0.5f));
    // Hands the wall's new pose to the physics world, so that the single frame that follows can
    // already find it.
    w.physics.sync_transforms();
    w.frames(1);
    EXPECT_LT(c.boom(), 2.0f) << "pulled in on the frame the wall came";
    EXPECT_GT(c.boom(), c.k_min_boom - 1e-3f);
    const vec3 to_cam = c.camera_target()->position() - head.position();
    // The dot product with the backward direction tells how far behind the head the camera sits.
    // The wall's centre is at 2.0 and half its 0.5 thickness is 0.25, so the near face is at 1.75.
    EXPECT_LT(glm::dot(to_cam, -c.owner().forward()), 2.0f - 0.25f + 1e-3f) << "in front of the wall";

    w.s.destroy(wall);
    w.frames(1);
    const float after_one = c.boom();
    // After one frame the boom must still be at least half a metre short; the two seconds that
    // follow let it finish.
    EXPECT_LT(after_one, full - 0.5f) << "eases out, does not jump";
    w.seconds(2.0f);
    EXPECT_NEAR(c.boom(), full, 0.05f);

    // Looking up from below puts the camera low behind the player, never under the ground.
    c.Look(0.0f, -500.0f);
    w.seconds(0.5f);
    // The ball is centred on the origin, so the position's length is the height above the centre.
    // It must exceed the ground by the camera's own radius, less 0.05 of slack.
    EXPECT_GT(glm::length(c.camera_target()->position()), player_world::k_radius + c.k_camera_radius - 0.05f);
}

TEST(CharacterWater, SwimsSlowerFloatsAndBreathes) {
    player_world w(player_world::k_radius + 6.0f);  // 6 m of water over the ball
    character& c = w.spawn({0, 1, 0});
    w.frames(3);
    EXPECT_TRUE(c.in_water);
    EXPECT_TRUE(c.GetUnderwater());
    auto* anim = c.model()->find("body")->get<platform::animator>();
    // The animator gets two more steps to reach the swim state after the water has been noticed.
    w.frames(2);
    EXPECT_EQ(anim->current_state(), "swim");
    // Running is refused while swimming.
    c.input()->Run(true);
    EXPECT_FALSE(c.is_runing);
    c.input()->Run(false);
    // Without input the swimmer hangs still.
    w.seconds(1.0f);
    // Near-zero momentum shows that the swimmer neither sinks nor rises by itself.
    EXPECT_LT(glm::length(c.motor()->momentum()), 0.05f);
    // Head under water: the supply drains once per second.
    w.seconds(3.0f);
    EXPECT_LT(c.oxygen, 100.0f);
    ASSERT_FALSE(w.events.oxygen_calls.empty());
    EXPECT_TRUE(w.events.oxygen_calls.back().on);
    // Swimming forward while looking up brings the swimmer to the surface.
    c.Look(0.0f, -40.0f);
    c.input()->has_joystick = true;
    c.input()->stick = {0.0f, 1.0f};
    w.seconds(8.0f);
    EXPECT_GT(c.dist_to_planet, c.water_level - 2.0f);
    EXPECT_TRUE(c.SwimOnWater());
}

TEST(CharacterWater, SuffocationHurtsOncePerSecondUnlessInCover) {
    player_world w(player_world::k_radius + 6.0f);
    character& c = w.spawn({0, 1, 0});
    w.frames(2);
    // Almost empty, so the supply runs out at the start and the seconds that follow count as empty
    // ones.
    c.oxygen = 0.1f;
    const float before = w.save.player_health;
    // The extra 0.1 s makes sure that the third one-second tick falls inside the wait. Three ticks
    // cost 15 health, or 5 each.
    w.seconds(3.1f);
    EXPECT_NEAR(w.save.player_health, before - 15.0f, 0.01f);  // three empty seconds
    platform::object& roof = w.s.create("roof");
    roof.add<platform::box_collider>(vec3(5.0f, 0.3f, 5.0f));
    // The roof hangs 4 above the ground, still under the 6 of water: the character stays
    // submerged, and only the cover stops the loss.
    roof.set_position({0.0f, player_world::k_radius + 4.0f, 0.0f});
    w.seconds(2.0f);
    EXPECT_TRUE(c.in_cover);
    EXPECT_NEAR(w.save.player_health, before - 15.0f, 0.01f);
}

TEST(CharacterSuit, RunningDrainsTheMotionModuleAndStopsAtZero) {
    player_world w;
    character& c = w.spawn({0, 1, 0});
    PlayerTech* module = w.inv.GetPlayerTech(PlayerTechType::moution_module);
    ASSERT_NE(module, nullptr);
    const float f = w.inv.catalogue().GetPlayerTechData(PlayerTechType::moution_module)->fuel_per_second;
    ASSERT_GT(f, 0.0f);
    // Fuel for one and a half seconds. The first tick leaves 0.5 f; the second would leave -0.5 f
    // but must stop at exactly zero.
    module->energy = f * 1.5f;
    c.input()->Run(true);
    w.seconds(1.05f);
    EXPECT_NEAR(module->energy, f * 0.5f, 1e-3f);
    EXPECT_TRUE(w.events.run_calls.back().on);
    w.seconds(1.0f);
    EXPECT_EQ(module->energy, 0.0f);
    // Running ends by itself when the energy is gone, although the run input has not been released
    // yet.
    EXPECT_FALSE(c.is_runing);
    EXPECT_FLOAT_EQ(c.motor()->move_speed, c.normal_speed);
    EXPECT_FALSE(w.events.run_calls.back().on);
    EXPECT_EQ(w.events.run_calls.back().value, 0.0f);
    c.input()->Run(false);
    w.seconds(1.0f);
    // Recharging is twice as fast as draining: one second after the release the module has gone
    // from 0 to 2 f.
    EXPECT_NEAR(module->energy, 2.0f * f, 1e-3f);
}

TEST(CharacterSuit, FallsThroughTheGroundAndIsPutBack) {
    player_world w;
    character& c = w.spawn({0, 1, 0});
    w.seconds(0.5f);
    // Puts the body 2 below the surface, which the next frames must recognise as having fallen
    // through.
    c.owner().set_position({0.0f, player_world::k_radius - 2.0f, 0.0f});
    w.frames(2);
    EXPECT_TRUE(c.fall_on_ground);
    EXPECT_TRUE(c.body()->is_kinematic());
    w.seconds(0.8f);
    EXPECT_LT(w.height_of(c), -1.0f);  // frozen for a second
    w.seconds(0.5f);
    EXPECT_NEAR(w.height_of(c), 0.0f, 0.05f);
    // Back on the ground the body stays kinematic for a while, and physics takes over again only
    // within the next second.
    EXPECT_TRUE(c.body()->is_kinematic());
    w.seconds(1.0f);
    EXPECT_FALSE(c.body()->is_kinematic());
    EXPECT_FALSE(c.fall_on_ground);
}

TEST(CharacterSuit, BoardingDuringTheFallBackEndsItsRoutine) {
    player_world w;
    character& c = w.spawn({0, 1, 0});
    w.seconds(0.5f);
    c.owner().set_position({0.0f, player_world::k_radius - 2.0f, 0.0f});
    w.frames(2);
    ASSERT_TRUE(c.fall_on_ground);
    // Counted while the put-back routine is waiting, so that the drop after the owner's
    // destruction can be seen.
    const size_t running = w.s.routines().count();
    EXPECT_GE(running, 1u);
    w.s.destroy(c.owner());
    // Three seconds outlast the whole put-back sequence, so a routine that survived its owner
    // would have run its later steps by now.
    w.seconds(3.0f);  // nothing may touch the destroyed body
    EXPECT_LT(w.s.routines().count(), running);
}

// One row: the suit's energy before the hit, the size of the hit, the energy expected after it,
// and how many voice lines it sets off.
struct protection_case {
    float energy, hit;
    float after;
    int voices;
};

TEST(CharacterDamage, ProtectionTakesAtmosphereHitsAndAnnouncesThresholds) {
    // Thresholds are compared with the rounded energy. 26.2 - 0.8 = 25.4 rounds to 25 and speaks;
    // 26.0 - 1.5 = 24.5 counts as 24, so it has jumped over 25 and stays silent.
    for (const protection_case pc :
         {protection_case{26.0f, 1.5f, 24.5f, 0}, protection_case{26.2f, 0.8f, 25.4f, 1},
          protection_case{76.0f, 1.0f, 75.0f, 1}, protection_case{11.0f, 1.0f, 10.0f, 1}}) {
        player_world w;
        character& c = w.spawn();
        PlayerTech* p = w.inv.GetPlayerTech(PlayerTechType::atmosphere_protection);
        p->energy = pc.energy;
        c.AddDamage(pc.hit, AtmosphereType::toxic);
        EXPECT_NEAR(p->energy, pc.after, 1e-4f);
        // Announcements land in two separate lists depending on the threshold, so the sum is what
        // counts as spoken.
        EXPECT_EQ(int(w.sounds.atmosphere_voices.size() + w.sounds.voices.size()), pc.voices) << pc.energy;
        EXPECT_EQ(w.save.player_health, 100.0f);    // the suit took it
        c.AddDamage(0.01f, AtmosphereType::toxic);  // still rounds to the same value
        EXPECT_EQ(int(w.sounds.atmosphere_voices.size() + w.sounds.voices.size()), pc.voices);
    }
    player_world w;
    character& c = w.spawn();
    // 10.6 - 0.5 = 10.1 rounds to 10, the threshold that plays the critical line.
    w.inv.GetPlayerTech(PlayerTechType::atmosphere_protection)->energy = 10.6f;
    c.AddDamage(0.5f, AtmosphereType::hot);
    EXPECT_EQ(w.sounds.voices, std::vector<VoiceType>{VoiceType::health_critical});
}

TEST(CharacterDamage, HealthThresholdsDeathOnceAndNoDamageOffPlanetOrInCover) {
    player_world w;
    character& c = w.spawn();
    w.inv.GetPlayerTech(PlayerTechType::atmosphere_protection)->energy = 0.0f;
    w.save.player_health = 76.0f;
    c.AddDamage(1.0f, AtmosphereType::toxic);  // an empty suit lets it through
    EXPECT_EQ(w.save.player_health, 75.0f);
    EXPECT_EQ(w.events.hits, 1);
    c.AddDamageToHealth(0.2f);  // 74.8 rounds to 75: already announced
    EXPECT_EQ(w.events.hits, 1);
    w.save.player_health = 11.0f;
    // 11 - 1 = 10 sets the low-health signal. The next hit of 20 kills, and the one after it must
    // not report a second death.
    c.AddDamageToHealth(1.0f);
    EXPECT_TRUE(w.events.low_health);
    c.AddDamageToHealth(20.0f);
    c.AddDamageToHealth(20.0f);
    EXPECT_EQ(w.events.deaths, 1);

    player_world w2;
    character& c2 = w2.spawn();
    c2.in_cover = true;
    c2.AddDamage(5.0f, AtmosphereType::none);
    // Cover is cleared again so that the missing planet alone has to block the second hit.
    c2.in_cover = false;
    c2.SetCurPlanet(nullptr);
    c2.AddDamage(5.0f, AtmosphereType::none);
    EXPECT_EQ(w2.save.player_health, 100.0f);
}

TEST(CharacterModel, WalkPosesAndFootstepsFollowTheStride) {
    player_world w;
    character& c = w.spawn({0, 1, 0});
    w.seconds(0.5f);
    c.input()->has_joystick = true;
    c.input()->stick = {1.0f, 0.0f};
    w.seconds(3.0f);
    const auto* pose = c.model()->find("body")->get<astronaut_pose>();
    const auto* steps = c.owner().get<foot_step_controller>();
    // About 4 m/s × 3 s × 1.6 steps per metre.
    EXPECT_GT(pose->steps(), 12);
    // Each step of the pose must play exactly one sound, so the two counters have to agree.
    EXPECT_EQ(steps->played(), pose->steps());
    EXPECT_EQ(steps->cur_ground, GroundMaterialType::metal);  // the ball's record kind
}
