// Ship weapons and asteroid fields through the controller, headless: a
// flight that shoots a rock until it breaks and finds its material in the
// save, gun selection with none, one and two guns, and the field during a
// fast move and inside a region.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "hud/natification_service.h"
#include "platform/ui.h"
#include "save/save_file.h"
#include "ship/ship_weapons.h"
#include "universe/asteroid_field.h"
#include "warp_tour.h"

namespace {

std::int32_t material_in(const GameSave& g, RawMaterialType t) {
    std::int32_t n = 0;
    for (const auto& inv : g.inventorys)
        for (const auto& item : inv->inventory)
            if (const auto* m = dynamic_cast<const Raw_material*>(item.get()); m && m->raw_material_type == t)
                n += m->count;
    return n;
}

// Counts the ship's contacts with rocks.
class rock_contacts final : public platform::component {
public:
    int n = 0;
    void on_contact(const platform::contact& c) override {
        n += c.other && c.other->get<asteroid>() != nullptr;
    }
};

// Out in open space with the field grown round the rig and the ship at rest.
struct in_space {
    temp_folder dir;
    headless_game g{dir.path()};
    ship_tour::driver d{*g.mg, [this](float s) { g.seconds(s); }};

    bool start() {
        if (!g.start()) return false;
        warp_tour::into_space(*g.mg, d);
        if (::testing::Test::HasFatalFailure()) return false;
        g.mg->ShipControls()->SetThrottle(0.0f);
        d.ship().flight.move_cur_speed = 0.0f;
        g.seconds(4.0f);
        return true;
    }
    asteroid_manager& field() const { return *g.mg->asteroids(); }
    platform::object& rig() const { return *g.mg->GetCurCamera(); }
    // A rock `ahead` units along the view, still.
    asteroid& rock_ahead(float ahead) const {
        asteroid& a = *field().cur_asteroids.front();
        a.rotate_speed = 0.0f;
        a.owner().set_position(rig().position() + rig().forward() * ahead);
        a.owner().set_active(true);
        platform::physics_world::of(g.mg->owner_scene())->sync_transforms();
        return a;
    }
    void reinit_ship() const {
        spaceship& s = d.ship();
        g.mg->InitShip(s, s.ship_data, s.state());
    }
    std::vector<std::shared_ptr<Item>>& ship_techs() const {
        return g.mg->GetInventory(InventoryType::ship)->techs;
    }
};

TEST(ShipWeapons, ShootARockUntilItBreaksAndTheSaveHoldsItsMaterial) {
    in_space w;
    ASSERT_TRUE(w.start());
    main_gui& mg = *w.g.mg;
    ASSERT_EQ(w.field().cur_asteroids.size(), 100u) << "the field grows round the rig in open space";
    ASSERT_EQ(w.d.ship().WeaponCount(), 1) << "a new game's ship carries its blaster";
    EXPECT_TRUE(mg.ShipControls()->weapon.has_value()) << "the blaster's icon beside the shoot button";

    asteroid& rock = w.rock_ahead(150.0f);
    platform::weak<asteroid> alive(&rock);
    const RawMaterialType type = rock.raw_material;
    const std::int32_t count = rock.count;
    const std::int32_t before = material_in(*mg.game_save, type);
    // Aimed at the rock's near side, not at the 200-unit point.
    const float aim = glm::distance(w.d.ship().Weapon(0)->AimAt(), w.rig().position());
    EXPECT_LT(aim, 150.0f);
    EXPECT_GT(aim, 100.0f);

    mg.ShipShootButtonPress(true);
    for (int i = 0; i < 30 * 6 && alive; ++i) w.g.frame();
    mg.ShipShootButtonPress(false);
    ASSERT_FALSE(alive) << "five shots a second never broke it";
    EXPECT_EQ(material_in(*mg.game_save, type), before + count);
    const natification_service& n = *mg.natifications();
    EXPECT_TRUE(n.item.shown || !n.add_items_stack.empty()) << "no item banner for the rock's material";
    EXPECT_GE(w.d.ship().Weapon(0)->shots, 3);

    w.g.seconds(3.5f);  // past the save cooldown
    mg.SaveGameData();
    save::save_file f(w.dir.path());
    save::load_result r = f.LoadGameData();
    ASSERT_EQ(r.status, save::load_status::loaded);
    EXPECT_EQ(material_in(*r.game, type), before + count);
}

TEST(ShipWeapons, NoGunNoShotNoIconAndTwoGunsCycleWithTheSave) {
    in_space w;
    ASSERT_TRUE(w.start());
    main_gui& mg = *w.g.mg;
    auto& techs = w.ship_techs();
    const auto is_blaster = [](const std::shared_ptr<Item>& i) {
        const auto* t = dynamic_cast<const SpaceshipTech*>(i.get());
        return t && t->tech_type == SpaceshipTechType::blaster;
    };
    const std::shared_ptr<Item> blaster = *std::find_if(techs.begin(), techs.end(), is_blaster);

    // The only gun taken out: the next initialisation mounts nothing.
    std::erase_if(techs, is_blaster);
    w.reinit_ship();
    EXPECT_EQ(w.d.ship().WeaponCount(), 0);
    EXPECT_FALSE(mg.ShipControls()->weapon.has_value());
    mg.game_save->spaceship_state->cur_weapon = 1;
    mg.ShipShootButtonPress(true);
    mg.ShipWeaponChange();
    w.g.seconds(0.5f);
    mg.ShipShootButtonPress(false);
    EXPECT_EQ(mg.owner_scene().find_first<bullet>(), nullptr);
    EXPECT_EQ(mg.game_save->spaceship_state->cur_weapon, 1) << "nothing to select";

    // Two guns: the weapon button twice comes back to the first.
    auto second = std::make_shared<SpaceshipTech>(*dynamic_cast<SpaceshipTech*>(blaster.get()));
    techs.push_back(blaster);
    techs.push_back(second);
    w.reinit_ship();
    ASSERT_EQ(w.d.ship().WeaponCount(), 2);
    mg.ShipShootButtonPress(true);  // cur_weapon 1 is a gun now: it fires
    w.g.frame();
    mg.ShipShootButtonPress(false);
    EXPECT_EQ(w.d.ship().Weapon(1)->shots, 1);
    EXPECT_EQ(w.d.ship().Weapon(0)->shots, 0);
    mg.ShipWeaponChange();
    EXPECT_EQ(mg.game_save->spaceship_state->cur_weapon, 0);
    mg.ShipWeaponChange();
    EXPECT_EQ(mg.game_save->spaceship_state->cur_weapon, 1);
    EXPECT_EQ(mg.ShipControls()->weapon->atlas != nullptr, true);

    // A trigger held across a change moves to the new gun and lets go with the button.
    mg.ShipShootButtonPress(true);
    mg.ShipWeaponChange();
    EXPECT_FALSE(w.d.ship().Weapon(1)->clock.shoot);
    EXPECT_TRUE(w.d.ship().Weapon(0)->clock.shoot);
    mg.ShipShootButtonPress(false);
    EXPECT_FALSE(w.d.ship().Weapon(0)->clock.shoot);
}

// The HUD's own buttons, pressed by their panel paths as a script would.
class ShipWeaponButtons : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ui::config cfg;
        cfg.screen = {1280, 720};
        ASSERT_TRUE(platform::ui::init_headless(cfg));
    }
    void TearDown() override { platform::ui::shutdown(); }
};

TEST_F(ShipWeaponButtons, ShootFiresOnceAPressAndTheIconCyclesTheGuns) {
    in_space w;
    w.g.with_ui = true;
    w.g.input.set_screen_size(1280, 720);
    ASSERT_TRUE(w.start());
    main_gui& mg = *w.g.mg;
    auto press = [&](const char* path) {
        platform::ui::press(path);
        w.g.frame();
        w.g.frame();
    };
    auto& techs = w.ship_techs();
    techs.push_back(std::make_shared<SpaceshipTech>(*w.d.ship().Weapon(0)->cur_tech));
    w.reinit_ship();
    ASSERT_EQ(w.d.ship().WeaponCount(), 2);
    mg.game_save->spaceship_state->cur_weapon = 0;
    press("game/ship_controls/shoot");
    w.g.seconds(0.5f);
    EXPECT_EQ(w.d.ship().Weapon(0)->shots, 1) << "a scripted press is one shot";
    EXPECT_FALSE(mg.ShipControls()->shooting());
    press("game/ship_controls/shoot/weapon");
    EXPECT_EQ(mg.game_save->spaceship_state->cur_weapon, 1);
    EXPECT_TRUE(platform::ui::take_failed_presses().empty());

    // F held fires on; letting go lets the trigger go.
    w.g.input.inject_key(platform::key::f, true);
    w.g.seconds(1.0f);
    EXPECT_GE(w.d.ship().Weapon(1)->shots, 4);
    w.g.input.inject_key(platform::key::f, false);
    w.g.frame();
    EXPECT_FALSE(w.d.ship().Weapon(1)->clock.shoot);
}

TEST(ShipWeapons, FastMovePassesThroughRocksAndARegionHidesTheField) {
    in_space w;
    ASSERT_TRUE(w.start());
    main_gui& mg = *w.g.mg;
    warp_tour::install(mg, SpaceshipTechType::fast_move_engine, 100.0f);
    mg.ShipStartFastMove();
    w.g.seconds(3.1f);
    ASSERT_TRUE(w.d.ship().IsFastMove());
    for (const auto& a : w.field().cur_asteroids)
        EXPECT_TRUE(a->owner().get<platform::collider>()->is_trigger());
    // A rock straight in the ship's way (still slow, early in the fast
    // move): it flies on through its middle without touching it.
    spaceship& ship = w.d.ship();
    const rock_contacts& touched = ship.owner().add<rock_contacts>();
    asteroid& rock = *w.field().cur_asteroids.front();
    const platform::vec3 dir = ship.owner().forward();
    rock.owner().set_position(ship.owner().position() + dir * 30.0f);
    rock.rotate_speed = 0.0f;
    w.g.seconds(2.5f);
    EXPECT_GT(glm::dot(ship.owner().position() - rock.owner().position(), dir), 10.0f)
        << "stopped by a rock during fast move";
    EXPECT_EQ(touched.n, 0);
    EXPECT_TRUE(ship.IsFastMove());

    mg.ShipStopFastMove();
    for (const auto& a : w.field().cur_asteroids)
        EXPECT_FALSE(a->owner().get<platform::collider>()->is_trigger()) << "solid again after the fast move";

    // Into a planet's region: the whole field hides and stays as it is.
    platform::object& home = *mg.planet_generator()->planets_in_system.front().planet_obj;
    mg.ShipNearSomeOrbit(true, home);
    const size_t n = w.field().cur_asteroids.size();
    w.g.seconds(1.0f);
    int shown = 0;
    for (const auto& a : w.field().cur_asteroids) shown += a && a->owner().active_self();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(w.field().cur_asteroids.size(), n);
    mg.ShipNearSomeOrbit(false, home);
    EXPECT_TRUE(w.field().can_draw);
}

}  // namespace
