/*
 * Runs a play session through mining, gathering, scanning, the HUD and the controls, on a
 * character standing on a round planet. A typical test spawns the character, waits half a second
 * for it to settle, places a target, turns the view onto it and then calls the session or injects
 * raw input. Stepping the world lets the tool and the scan ray find the target, and the outcome
 * shows up in the save data, the alerts and the HUD. Aiming and checking therefore need frames
 * between them, and objects that may vanish on the way are watched through weak handles.
 */
#include <gtest/gtest.h>

#include "platform/log.h"
#include "session_fixture.h"
#include "terrain/planet_body.h"
#include "universe/system_data.h"

using platform::vec3;

namespace {

// Aims 1 above the mineral's origin, away from the planet's centre: an origin at (0, 100, 0) gives
// (0, 101, 0). An origin exactly at the centre would have no direction to normalize.
vec3 centre_of(const mineral& m) {
    return m.owner().position() + platform::normalized(m.owner().position()) * 1.0f;
}

}  // namespace

TEST(ToolMining, BeamWearsTheMineralDownAndItsMaterialArrives) {
    session_world w;
    character& c = w.spawn();
    w.seconds(0.5f);
    mineral& m = w.mineral_ahead(c, 6.0f, RawMaterialType::iron, 5);
    // The mineral is destroyed during the test, after which `m` must not be used; the weak handle
    // can still be asked and then reads false.
    platform::weak<platform::object> mo(&m.owner());
    w.aim_at(c, centre_of(m));
    // The inventory may already hold iron, so the gain is checked against this starting count.
    const int iron = w.count_of(RawMaterialType::iron);
    w.session->PlayerShoot();
    tool& t = *c.cur_tool;
    EXPECT_TRUE(t.line->enabled());
    w.frames(12);  // 0.4 s: still aiming
    EXPECT_EQ(m.health.cur_heath, 100);
    EXPECT_TRUE(t.temp_desructable.get() == &m);
    // Six more frames make 0.6 s in all, past the 0.5 s of aiming, so the first hits have landed.
    w.frames(6);
    EXPECT_LT(m.health.cur_heath, 100);
    EXPECT_TRUE(w.session->hud.follower_shown);
    // Health is an integer: 97 / 100.0 gives 0.97, while dividing by an integer 100 would give 0.
    EXPECT_NEAR(w.session->hud.follower_fill, m.health.cur_heath / 100.0f, 1e-6f);  // real division
    EXPECT_GT(w.session->hud.follower_fill, 0.0f);
    // One hit per frame from then on.
    const int before = m.health.cur_heath;
    w.frames(3);
    EXPECT_EQ(m.health.cur_heath, before - 3);
    // At one point per frame and 30 frames a second, a full 100 points take about 3.3 s, so 4 s
    // are enough to finish the mineral.
    w.seconds(4.0f);
    EXPECT_FALSE(mo);
    EXPECT_EQ(t.breaks(), 1);
    EXPECT_EQ(w.count_of(RawMaterialType::iron), iron + 5);
    ASSERT_EQ(w.alerts.item_natifs.size(), 1u);
    // The whole yield comes as one notice with the amount as text, not as five separate ones.
    EXPECT_EQ(w.alerts.item_natifs[0].count, "5");
    EXPECT_FALSE(t.temp_desructable.get());
    EXPECT_FALSE(w.session->hud.follower_shown);
    // The trigger is still held after the mineral breaks; letting go is what must switch the beam
    // off.
    w.session->PlayerShootEnd();
    EXPECT_FALSE(t.line->enabled());
}

TEST(ToolMining, TheAimingDelayIsPaidOnceNotPerPress) {
    session_world w;
    character& c = w.spawn();
    w.seconds(0.5f);
    mineral& m = w.mineral_ahead(c, 6.0f, RawMaterialType::iron, 5);
    w.aim_at(c, centre_of(m));
    w.session->PlayerShoot();
    w.frames(18);  // 0.6 s: past the delay, hitting
    w.session->PlayerShootEnd();
    const int after_first = m.health.cur_heath;
    ASSERT_LT(after_first, 100);
    // Tapping again hits on the next frames, without another 0.5 s of aiming.
    w.session->PlayerShoot();
    // Two frames are about 0.07 s, far too short for a second aiming delay, so damage here proves
    // that the delay was not paid again.
    w.frames(2);
    EXPECT_LT(m.health.cur_heath, after_first);
    w.session->PlayerShootEnd();
}

TEST(ToolMining, LookingAwayOrAnObstacleLetsTheTargetGo) {
    for (const bool obstacle : {false, true}) {
        session_world w;
        character& c = w.spawn();
        w.seconds(0.5f);
        mineral& m = w.mineral_ahead(c, 8.0f);
        w.aim_at(c, centre_of(m));
        w.session->PlayerShoot();
        w.seconds(1.0f);
        ASSERT_LT(m.health.cur_heath, 100);
        if (obstacle) {
            // A crate between the player and the mineral: the beam stops on it.
            platform::object& crate = w.s.create("crate");
            crate.add<platform::box_collider>(vec3(3.0f));
            crate.set_position(c.owner().position() + (centre_of(m) - c.owner().position()) * 0.5f);
        } else {
            // Look adds to the current pitch, so subtracting it first gives an absolute angle:
            // from a pitch of 10 the change is -70, ending at -60.
            c.Look(0.0f, -60.0f - c.pitch());  // the sky
        }
        // Gives the tool two frames to notice the change, so that a last hit on the way does not
        // spoil the value kept below.
        w.frames(2);
        const int kept = m.health.cur_heath;
        w.seconds(1.0f);
        EXPECT_EQ(m.health.cur_heath, kept) << obstacle;
        EXPECT_FALSE(w.session->hud.follower_shown);
        EXPECT_FALSE(c.cur_tool->temp_desructable.get());
    }
}

TEST(ToolMining, AnEmptyToolInventoryGivesNoBeam) {
    session_world w;
    // Without any tech in the tool's inventory the shot must be refused outright: no shooting
    // flag, no beam and no damage.
    w.save.inventorys[0]->techs.clear();
    character& c = w.spawn();
    w.seconds(0.5f);
    mineral& m = w.mineral_ahead(c, 6.0f);
    w.aim_at(c, centre_of(m));
    w.session->PlayerShoot();
    w.seconds(1.5f);
    EXPECT_FALSE(c.cur_tool->is_shoot);
    EXPECT_FALSE(c.cur_tool->line->enabled());
    EXPECT_EQ(m.health.cur_heath, 100);
}

TEST(ToolMining, ChemicalMineralsNeedASuitModuleAndShowTheWarning) {
    // The first pass has no suit module, the second has one. The display must be the same in both;
    // only the damage may differ.
    for (const PlayerTechType module : {PlayerTechType::none, PlayerTechType::radiation_module}) {
        session_world w;
        if (module != PlayerTechType::none)
            w.save.inventorys[1]->techs.push_back(player_tech(module, 100.0f, 2));
        character& c = w.spawn();
        w.seconds(0.5f);
        mineral& m = w.mineral_ahead(c, 5.0f);
        m.is_himical = true;
        w.aim_at(c, centre_of(m));
        w.frames(2);
        EXPECT_TRUE(w.session->hud.mineral_name_shown);
        EXPECT_EQ(w.session->hud.mineral_name, "iron");
        EXPECT_TRUE(w.session->hud.himical_shown);    // the warning names the chemical module itself
        EXPECT_FALSE(w.session->hud.interact_shown);  // minerals are not used, they are mined
        w.session->PlayerShoot();
        w.seconds(1.5f);
        // One check for both passes: health must have dropped exactly when a module is present.
        EXPECT_EQ(m.health.cur_heath < 100, module != PlayerTechType::none);
    }
}

TEST(ToolMining, AFullInventoryKeepsTheMineralStanding) {
    session_world w;
    // Sets each inventory's limit to what it already holds: with 4 entries the limit becomes 4,
    // which leaves no free cell for the yield.
    for (auto& inv : w.save.inventorys) inv->max_inventory_cells = int(inv->inventory.size());
    character& c = w.spawn();
    w.seconds(0.5f);
    mineral& m = w.mineral_ahead(c, 5.0f, RawMaterialType::gold);
    platform::weak<platform::object> mo(&m.owner());
    w.aim_at(c, centre_of(m));
    w.session->PlayerShoot();
    // Aiming plus 100 hits takes about 3.8 s, so after 5 s the mineral would be gone if nothing
    // held it back.
    w.seconds(5.0f);
    ASSERT_TRUE(mo);
    // Health stops at 1 instead of reaching 0: breaking the mineral now would lose material that
    // has nowhere to go.
    EXPECT_EQ(m.health.cur_heath, 1);
    EXPECT_FALSE(m.dead);
    EXPECT_NE(std::find(w.alerts.alerts.begin(), w.alerts.alerts.end(), AlertType::inventory_if_full),
              w.alerts.alerts.end());
}

TEST(MineralGroups, TheCheckerRemovesAnEmptyGroup) {
    session_world w;
    platform::object& group = w.s.create("group", w.planet_obj);
    group.add<mineral_empty_cheker>();
    mineral& a = make_mineral(group, RawMaterialType::iron, 1, &w.inv, nullptr, nullptr);
    mineral& b = make_mineral(group, RawMaterialType::iron, 1, &w.inv, nullptr, nullptr);
    platform::weak<platform::object> g(&group);
    // 100 is a mineral's full health, so this one call breaks it. The checker then needs a few
    // steps to look at the group, hence the short waits.
    a.AddDamage(100);
    w.seconds(0.2f);
    // One mineral is left, so the group has to stay.
    EXPECT_TRUE(g);
    b.AddDamage(100);
    w.seconds(0.2f);
    EXPECT_FALSE(g);
}

TEST(MineralGroups, ADepositIsItsKindsRocksUnderOneChecker) {
    session_world w;
    mineral_template kind;
    kind.id = "mineral_chlorine";
    kind.raw_material = RawMaterialType::chlorine;
    kind.is_himical = true;
    kind.group = 3;
    platform::object& deposit = make_mineral_group(*w.planet_obj, kind, 7, &w.inv, nullptr, nullptr);
    EXPECT_NE(deposit.get<mineral_empty_cheker>(), nullptr);
    const auto rocks = deposit.get_all_in_children<mineral>(true);
    // The kind's group size decides the number of rocks. The amount of 7 is not shared out between
    // them: each rock carries all of it.
    ASSERT_EQ(rocks.size(), 3u);
    for (const mineral* m : rocks) {
        EXPECT_EQ(m->raw_material, RawMaterialType::chlorine);
        EXPECT_EQ(m->count, 7);
        EXPECT_TRUE(m->is_himical);
        EXPECT_FALSE(m->CanWork());  // no suit module yet
    }
    // The rocks must be spread out; at the same spot they would overlap and look like one.
    EXPECT_NE(rocks[0]->owner().local_position(), rocks[1]->owner().local_position());
}

TEST(MineralGroups, DepositsFollowTheKindsAndAnUnknownKindIsSkippedOnce) {
    session_world w;
    gen_planets_data kinds;
    mineral_template gold;
    gold.id = "mineral_gold";
    gold.raw_material = RawMaterialType::gold;
    gold.group = 2;
    kinds.minerals.push_back(gold);
    // The session gets only a pointer, so `kinds` has to stay alive for as long as the hooks below
    // are called.
    w.session->generator = &kinds;
    planet& body = w.s.create("body").add<planet>();
    // Installs the make_resource hook that the test calls further down, so it must come before
    // those calls.
    w.session->HookPlanet(body);
    PlanetResourceObject rec;
    rec.res_type = ResourseObjectType::raw;
    rec.count = 10;
    rec.raw_material = RawMaterialType::gold;
    platform::object* made = body.hooks.make_resource(rec, body.owner());
    ASSERT_NE(made, nullptr);
    // Two rocks because the gold kind has a group of 2; the record's count of 10 does not change
    // how many are built.
    EXPECT_EQ(made->get_all_in_children<mineral>(true).size(), 2u);
    platform::log_capture logs;
    rec.raw_material = RawMaterialType::platinum;  // no template
    EXPECT_EQ(body.hooks.make_resource(rec, body.owner()), nullptr);
    EXPECT_EQ(body.hooks.make_resource(rec, body.owner()), nullptr);
    // Both calls fail, but only the first one writes to the log, which keeps a planet full of such
    // records from flooding it.
    EXPECT_EQ(logs.count(platform::log_level::error, "no mineral template"), 1);
}

TEST(Interaction, ResourceObjectsAreGatheredWithTheInteractButton) {
    // One kind of object and what collecting 4 of it should add to the materials and to the data
    // counter.
    struct row {
        ResourseObjectType kind;
        int raw_gain, data_gain;
    };
    for (const row r : {row{ResourseObjectType::raw, 4, 0}, row{ResourseObjectType::gas_flower, 4, 0},
                        row{ResourseObjectType::data, 0, 4}}) {
        session_world w;
        character& c = w.spawn();
        w.seconds(0.5f);
        // A point 3 ahead along the view, which is not on the ground yet; the call that places the
        // object pushes it onto the surface.
        const vec3 ahead = c.owner().position() + c.owner().find("camera_yaw")->forward() * 3.0f;
        recourse_object& res = make_resource_object(*w.planet_obj, r.kind, RawMaterialType::carbon, 4, &w.inv,
                                                    &w.money, nullptr, nullptr);
        // Scaling the unit direction by the radius puts the object exactly on the ball, and the
        // rotation is built from that same outward direction.
        res.owner().set_position_and_rotation(platform::normalized(ahead) * w.k_radius,
                                              platform::look_rotation(platform::normalized(ahead)));
        platform::weak<platform::object> ro(&res.owner());
        // The scan ray runs from the head along the view: look a little down onto it.
        c.Look(0.0f, 20.0f - c.pitch());
        w.frames(2);
        ASSERT_TRUE(w.session->hud.interact_shown) << int(r.kind);
        EXPECT_TRUE(w.session->controls()->interact_shown);
        // Read just before the interaction, so that only this gain is compared.
        const int datas = w.save.datas;
        w.session->InteractWithInteractable();
        EXPECT_EQ(w.count_of(RawMaterialType::carbon), r.raw_gain);
        EXPECT_EQ(w.save.datas - datas, r.data_gain);
        // The object must be gone as soon as the call returns, before another frame runs;
        // otherwise a second press could collect it twice.
        EXPECT_FALSE(ro);
        w.frames(1);
        // Gone at once: nothing is left to use.
        EXPECT_FALSE(w.session->hud.interact_shown);
        EXPECT_FALSE(w.session->hud.temp_interactable_obj);
    }
}

TEST(Interaction, TheScanFindsEachObjectOnceAndReloads) {
    session_world w;
    character& c = w.spawn();
    w.seconds(0.5f);
    mineral& near = w.mineral_ahead(c, 30.0f, RawMaterialType::copper);
    recourse_object& far =
        make_resource_object(*w.planet_obj, ResourseObjectType::gas_flower, RawMaterialType::oxygen, 1,
                             &w.inv, &w.money, nullptr, nullptr);
    far.owner().set_position(platform::normalized(vec3(1, 1, 0)) * w.k_radius);
    recourse_object& hidden =
        make_resource_object(*w.planet_obj, ResourseObjectType::raw, RawMaterialType::oxygen, 1, &w.inv,
                             &w.money, nullptr, nullptr);
    // Opts this object out of scanning, which is why two trackers are expected below although
    // three objects exist.
    hidden.can_scan = false;
    hidden.owner().set_position(platform::normalized(vec3(-1, 1, 0)) * w.k_radius);
    (void)near;
    w.session->ScanForObjects();
    // The scan button locks inside the call itself, so a second press in the same frame cannot
    // start another scan.
    EXPECT_FALSE(w.session->scan.interactable);
    w.seconds(2.2f);
    ASSERT_EQ(w.session->hud.scan_trackers.size(), 2u);
    EXPECT_EQ(w.session->hud.scan_trackers[0].name, "copper");
    EXPECT_EQ(w.session->hud.scan_trackers[1].name, "ResourceObject");  // no texts loaded here
    // The scan object has removed itself by now, while the button is still reloading.
    EXPECT_EQ(w.s.find_first<object_scaner_shpere>(), nullptr);
    w.session->ScanForObjects();  // still reloading
    EXPECT_EQ(w.s.find_first<object_scaner_shpere>(), nullptr);
    // About 3.2 s after the first scan the reload is over and the button works again.
    w.seconds(1.0f);
    EXPECT_TRUE(w.session->scan.interactable);
    w.session->ScanForObjects();
    EXPECT_TRUE(w.session->hud.scan_trackers.empty());  // the old trackers go first
}

TEST(HealthDisplay, BarsFollowThePlanetsAtmosphere) {
    session_world w;
    w.ground->record.atmosphere_type = AtmosphereType::toxic;
    // Two effects are listed, but only the one that matches the planet's own type may get a bar;
    // the hot entry checks that the others are left out.
    w.ground->record.atmosphere_effects = {{AtmosphereType::toxic, 0.75f, 0.2f, 1.0f},
                                           {AtmosphereType::hot, 0.4f, 0.2f, 1.0f}};
    w.save.player_health = 50.0f;
    w.spawn();
    w.frames(1);
    const player_hud& h = w.session->hud;
    EXPECT_TRUE(h.health_root_shown);
    int shown = 0;
    for (const health_bar& b : h.bars) {
        if (!b.shown) continue;
        ++shown;
        if (b.bar_type == AtmosphereType::none) {
            // Health 50 out of 100 fills half the bar.
            EXPECT_FLOAT_EQ(b.fill, 0.5f);
        } else if (b.bar_type == AtmosphereType::toxic) {
            // The count is the planet's effect value written as text, while the fill is a separate
            // number and is full here.
            EXPECT_EQ(b.count, "0.75");
            EXPECT_FLOAT_EQ(b.fill, 1.0f);
        }
    }
    EXPECT_EQ(shown, 2);  // health and the planet's own atmosphere
    // Passing no planet hides the whole group of bars, not just the atmosphere one.
    w.session->InitHealthBar(nullptr);
    EXPECT_FALSE(h.health_root_shown);
}

TEST(HealthDisplay, IndicatorsShowWhileUsedAndHideWhenFull) {
    session_world w;
    player_session& s = *w.session;
    s.CharacterRun(true, 80.0f);
    EXPECT_TRUE(s.hud.run_ind_shown);
    // Running has stopped at 82 of 100, so the indicator stays and shows 0.82. It hides only when
    // the runner is both idle and full.
    s.CharacterRun(false, 82.0f);
    EXPECT_TRUE(s.hud.run_ind_shown);  // refilling
    EXPECT_FLOAT_EQ(s.hud.run_ind, 0.82f);
    s.CharacterRun(false, 100.0f);
    EXPECT_FALSE(s.hud.run_ind_shown);
    s.PlayerGetHit();
    EXPECT_EQ(s.hud.hit_plays, 1);
    s.PlayerLowHealth(true);
    EXPECT_EQ(s.hud.overlay_alpha, 1.0f);
}

TEST(Controls, KeysAndFingersDriveTheCharacterTogether) {
    session_world w;
    character& c = w.spawn();
    w.seconds(0.5f);
    const vec3 start = c.owner().position();
    // An injected key stays down until it is released, so this single call drives the walk through
    // the whole second.
    w.input.inject_key("W", true);
    w.seconds(1.0f);
    EXPECT_GT(glm::length(c.owner().position() - start), 2.0f);
    w.input.inject_key("W", false);
    w.input.inject_key("LeftShift", true);
    w.frames(1);
    EXPECT_TRUE(c.is_runing);
    w.input.inject_key("LeftShift", false);
    w.frames(1);
    EXPECT_FALSE(c.is_runing);

    // Finger 1 on the stick, finger 2 dragging the look area at the same time.
    const float yaw = c.yaw();
    w.input.inject_touch(1, platform::touch_phase::began, 0.15f, 0.8f);
    w.input.inject_touch(2, platform::touch_phase::began, 0.6f, 0.4f);
    w.frames(1);
    // Both fingers move in the same frame, each one found again by its id. If the two were mixed
    // up, either the stick or the yaw would miss its change.
    w.input.inject_touch(1, platform::touch_phase::moved, 0.25f, 0.8f);
    w.input.inject_touch(2, platform::touch_phase::moved, 0.7f, 0.4f);
    w.frames(2);
    EXPECT_NEAR(c.input()->stick.x, 1.0f, 1e-4f);  // normalised: full speed
    EXPECT_NE(c.yaw(), yaw);
    w.input.inject_touch(1, platform::touch_phase::ended);
    w.input.inject_touch(2, platform::touch_phase::ended);
    w.frames(2);
    EXPECT_EQ(c.input()->stick, platform::vec2(0.0f));
    // A nudge of a few pixels, far inside a tenth of the stick's range, is
    // already full length: the stick has no dead zone.
    w.input.inject_touch(1, platform::touch_phase::began, 0.15f, 0.8f);
    w.frames(1);
    // A move of 0.003 is only 3 pixels on a screen 1000 wide, yet the direction is normalized to
    // length 1.
    w.input.inject_touch(1, platform::touch_phase::moved, 0.153f, 0.8f);
    w.frames(1);
    EXPECT_NEAR(glm::length(c.input()->stick), 1.0f, 1e-4f);
    w.input.inject_touch(1, platform::touch_phase::ended);
    w.frames(1);

    // The shoot and jump buttons.
    player_controls& pc = *w.session->controls();
    // The region is in pixels and touches are in fractions: a centre at 900 on a screen 1000 wide
    // becomes 0.9.
    const platform::vec2 sc = pc.shoot.region.center() / w.input.screen_size();
    w.input.inject_touch(3, platform::touch_phase::began, sc.x, sc.y);
    w.frames(1);
    EXPECT_TRUE(c.cur_tool->is_shoot);
    w.input.inject_touch(3, platform::touch_phase::ended);
    w.frames(1);
    EXPECT_FALSE(c.cur_tool->is_shoot);
    const platform::vec2 jc = pc.jump.region.center() / w.input.screen_size();
    w.input.inject_touch(4, platform::touch_phase::began, jc.x, jc.y);
    // The finger stays down for all three frames, and still only one jump may be counted.
    w.frames(3);
    EXPECT_EQ(c.motor()->jumps(), 1);
}

// A gamepad drives what the keys and fingers do; a modal screen stops it.
TEST(Controls, AGamepadWalksLooksFiresAndJumps) {
    using platform::pad_axis;
    using platform::pad_button;
    session_world w;
    character& c = w.spawn();
    w.seconds(0.5f);
    // The pad is announced before its axes and buttons are used.
    w.input.inject_pad_connected(true);
    const vec3 start = c.owner().position();
    const float yaw = c.yaw();
    // Axis values hold until the next injection, so the walk and the turn both last the full
    // second.
    w.input.inject_pad_axis(pad_axis::left_y, 1.0f);
    w.input.inject_pad_axis(pad_axis::right_x, 1.0f);
    w.seconds(1.0f);
    EXPECT_GT(glm::length(c.owner().position() - start), 2.0f);
    EXPECT_NE(c.yaw(), yaw);
    // Both sticks go back to zero, so that the next checks see only the trigger and the shoulder
    // button.
    w.input.inject_pad_axis(pad_axis::left_y, 0.0f);
    w.input.inject_pad_axis(pad_axis::right_x, 0.0f);
    w.input.inject_pad_axis(pad_axis::right_trigger, 1.0f);
    w.input.inject_pad_button(pad_button::left_shoulder, true);
    w.frames(1);
    EXPECT_TRUE(c.cur_tool->is_shoot);
    EXPECT_TRUE(c.is_runing);
    w.input.inject_pad_axis(pad_axis::right_trigger, 0.0f);
    w.input.inject_pad_button(pad_button::left_shoulder, false);
    w.frames(1);
    EXPECT_FALSE(c.cur_tool->is_shoot);
    w.input.inject_pad_button(pad_button::a, true);
    w.frames(3);
    EXPECT_EQ(c.motor()->jumps(), 1);
    w.input.inject_pad_button(pad_button::a, false);
    w.seconds(1.5f);  // landed

    // Behind a modal screen nothing moves; unplugged mid-walk, the walk stops.
    player_controls& pc = *w.session->controls();
    pc.suspended = true;
    w.input.inject_pad_axis(pad_axis::left_y, 1.0f);
    // The first half second lets leftover momentum die away. Only the second half is measured,
    // with the stick still pushed fully forward.
    w.seconds(0.5f);
    const vec3 held = c.owner().position();
    w.seconds(0.5f);
    EXPECT_LT(glm::length(c.owner().position() - held), 0.05f);
    // The stick was never released, so walking resumes at once and the pad is then unplugged in
    // the middle of a walk.
    pc.suspended = false;
    w.seconds(0.3f);
    // The axis is left at 1 on purpose: disconnecting has to drop the last value, or the character
    // would go on walking with no pad.
    w.input.inject_pad_connected(false);
    w.seconds(0.5f);
    const vec3 unplugged = c.owner().position();
    w.seconds(0.5f);
    EXPECT_LT(glm::length(c.owner().position() - unplugged), 0.05f);
}
