// Death and respawn through the controller: the death screen, waking docked
// at the station with every item list emptied and the installed techs kept,
// the saves the respawn must leave on disk (also when the process is killed
// right after it), the landing on the day side when the station has no
// room, and a save written between a death and its respawn.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/dead_screen.h"
#include "game_fixture.h"
#include "items/inventory.h"
#include "player/character.h"
#include "player/planet_ground.h"
#include "player/player_session.h"
#include "save/save_file.h"
#include "ship/space_station.h"
#include "ship_tour.h"

namespace {

class Death : public ::testing::Test {
protected:
    temp_folder dir;
};

// What the player carries when they die: 40 iron on them and an
// uninstalled scanner in the ship's hold; the crafter stays installed in the tool.
void carry_belongings(main_gui& mg) {
    ASSERT_TRUE(mg.AddRawMaterialToInventory(RawMaterialType::iron, 40));
    auto spare = std::make_shared<SpaceshipTech>();
    spare->tech_type = SpaceshipTechType::planet_scaner;
    spare->instaled = false;
    spare->count = 1;
    spare->addres = 0;
    InventoryData* hold = mg.GetInventory(InventoryType::ship);
    ASSERT_TRUE(hold);
    hold->inventory.push_back(spare);
    ASSERT_FALSE(mg.GetInventory(InventoryType::tool)->techs.empty());
}

int items_of(const GameSave& s) {
    int n = 0;
    for (const auto& inv : s.inventorys) n += inv ? static_cast<int>(inv->inventory.size()) : 0;
    return n;
}

std::vector<std::size_t> techs_of(const GameSave& s) {
    std::vector<std::size_t> out;
    for (InventoryType t : {InventoryType::tool, InventoryType::player, InventoryType::ship})
        for (const auto& inv : s.inventorys)
            if (inv && inv->inventory_type == t) out.push_back(inv->techs.size());
    return out;
}

// Dies inside the cooldown of a fresh save, so every save of the respawn
// falls inside it.
void die(headless_game& g) {
    g.seconds(3.5f);
    g.mg->SaveGameData();
    ASSERT_EQ(g.mg->last_save->outcome, save::save_outcome::written);
    character* c = g.mg->GetCurPlayer();
    ASSERT_TRUE(c);
    c->AddDamageToHealth(90.0f);  // down to 10 first: the low-health overlay comes up
    ASSERT_EQ(g.mg->session()->hud.overlay_alpha, 1.0f);
    c->AddDamageToHealth(10.0f);
}

bool near_a_dock(space_station& st, const spaceship& s) {
    for (const StationLandingPath& p : st.paths)
        if (p.ship.get() == &s && !p.poses.empty() && p.poses.back() &&
            glm::distance(p.poses.back()->position(), s.owner().position()) < 0.01f)
            return true;
    return false;
}

TEST_F(Death, WakesDockedWithTheItemListsEmptiedAndTheTechsKept) {
    std::vector<std::size_t> techs;
    {
        headless_game g(dir.path());
        ASSERT_TRUE(g.start());
        main_gui& mg = *g.mg;
        carry_belongings(mg);
        techs = techs_of(*mg.game_save);
        die(g);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(mg.DeadScreen()->shown());
        EXPECT_TRUE(mg.ModalScreenOpen()) << "the HUD and the controls wait under the death screen";
        // Damage between death and respawn is ignored.
        const float dead = mg.game_save->player_health;
        mg.GetCurPlayer()->AddDamageToHealth(10.0f);
        EXPECT_EQ(mg.game_save->player_health, dead);
        g.seconds(1.5f);
        EXPECT_TRUE(mg.GetCurPlayer()) << "still where they fell while the screen covers the view";

        g.seconds(0.7f);  // the screen has covered the view: awake in the ship
        EXPECT_FALSE(mg.GetCurPlayer());
        EXPECT_EQ(mg.game_save->player_health, 100.0f);
        EXPECT_EQ(mg.session()->hud.overlay_alpha, 0.0f);
        EXPECT_EQ(items_of(*mg.game_save), 0);
        EXPECT_EQ(techs_of(*mg.game_save), techs);
        spaceship& ship = *mg.GetCurSpaceship();
        space_station* st = mg.owner_scene().find_first<space_station>(true);
        ASSERT_TRUE(st);
        EXPECT_TRUE(near_a_dock(*st, ship));
        EXPECT_EQ(ship.state(), ShipState::stay);

        g.seconds(0.6f);  // let out onto the floor
        character* c = mg.GetCurPlayer();
        ASSERT_TRUE(c);
        EXPECT_EQ(ship.GetCurStation(), st);
        EXPECT_FALSE(ship.GetCurPlanet());
        EXPECT_FALSE(c->cur_planet) << "on the station's floor, not on the planet";
        EXPECT_LT(glm::distance(c->owner().position(), st->owner().position()), 200.0f);
        g.seconds(2.0f);
        EXPECT_FALSE(mg.DeadScreen()->shown());
        EXPECT_FALSE(mg.ModalScreenOpen());
        EXPECT_EQ(mg.game_save->player_health, 100.0f);

        // Both saves of the respawn reached the disk despite the cooldown.
        save::load_result r = save::save_file(dir.path()).LoadGameData();
        ASSERT_EQ(r.status, save::load_status::loaded);
        EXPECT_EQ(r.game->player_health, 100.0f);
        EXPECT_EQ(items_of(*r.game), 0);
        EXPECT_EQ(techs_of(*r.game), techs);
        ASSERT_TRUE(r.game->player_data && r.game->player_data->position);
        EXPECT_LT(glm::distance(r.game->player_data->position->GetPos(), st->owner().position()), 200.0f);

        // The docked ship leaves by its lane without jet fuel.
        ship_tour::driver d{mg, [&](float s) { g.seconds(s); }};
        d.stand_beside_ship(3.0f);
        ASSERT_TRUE(mg.aiming_at_ship());
        mg.BoardShipButton();
        mg.GetInventoryObj()->GetSpaceshipTech(SpaceshipTechType::jet_engine)->energy = 0.0f;
        mg.StartFly();
        EXPECT_NE(ship.state(), ShipState::stay) << "it did not leave by the lane";
    }
}

// The process the test below kills: dies, respawns for the given seconds,
// then kills itself. Run only through that test, as a fresh process (a fork
// of a process with a game's threads could not build another game).
TEST(DeathChild, DISABLED_DiesRespawnsAndIsKilled) {
    const char* folder = std::getenv("VELMORA_KILL_FOLDER");
    const char* after = std::getenv("VELMORA_KILL_AFTER");
    const char* out = std::getenv("VELMORA_KILL_OUT");
    if (!folder || !after || !out) ::_exit(2);
    headless_game g(folder);
    if (!g.start()) ::_exit(3);
    carry_belongings(*g.mg);
    die(g);
    g.seconds(std::stof(after));
    const bool is_out = g.mg->GetCurPlayer() != nullptr;
    if (is_out != (std::string(out) == "1") || g.mg->game_save->player_health != 100.0f) ::_exit(4);
    ::raise(SIGKILL);
    ::_exit(5);
}

// Killed at a stage of the respawn, the next start finds the player as the
// respawn left them: in the docked ship, or on the station's floor.
TEST_F(Death, AKillRightAfterTheRespawnLoadsTheSameState) {
    struct stage {
        const char* name;
        const char* after_death;  // seconds from the death to the kill
        bool out;                 // the player was let out by then
    };
    for (const stage& k : {stage{"awake in the ship", "2.1", false}, stage{"let out", "2.6", true}}) {
        SCOPED_TRACE(k.name);
        temp_folder folder;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("VELMORA_KILL_FOLDER=" + folder.path().string());
        env.push_back(std::string("VELMORA_KILL_AFTER=") + k.after_death);
        env.push_back(std::string("VELMORA_KILL_OUT=") + (k.out ? "1" : "0"));
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = "/proc/self/exe",
                    filter = "--gtest_filter=DeathChild.DISABLED_DiesRespawnsAndIsKilled",
                    disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::execve(argv[0], argv, envp.data());
            ::_exit(6);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child exited with " << WEXITSTATUS(status);

        headless_game g(folder.path());
        ASSERT_TRUE(g.start());
        main_gui& mg = *g.mg;
        EXPECT_EQ(mg.game_save->player_health, 100.0f);
        EXPECT_EQ(items_of(*mg.game_save), 0);
        EXPECT_EQ(techs_of(*mg.game_save), (std::vector<std::size_t>{1, 2, 3}));
        EXPECT_EQ(mg.GetCurPlayer() != nullptr, k.out);
        g.seconds(1.0f);
        spaceship& ship = *mg.GetCurSpaceship();
        space_station* st = mg.owner_scene().find_first<space_station>(true);
        ASSERT_TRUE(st);
        EXPECT_EQ(ship.GetCurStation(), st);
        EXPECT_TRUE(near_a_dock(*st, ship));
        EXPECT_FALSE(mg.DeadScreen()->shown());
        if (character* c = mg.GetCurPlayer()) {
            EXPECT_FALSE(c->cur_planet) << "on the station's floor, not on the planet";
            EXPECT_LT(glm::distance(c->owner().position(), st->owner().position()), 200.0f);
        }
    }
}

// No room at the station (every lane held, or no station at all): the ship
// lands on the day side of the planet the player died on.
TEST_F(Death, WithoutADockTheShipLandsOnTheDaySide) {
    struct no_dock {
        const char* name;
        std::function<void(main_gui&, space_station&)> take;
    };
    const std::vector<no_dock> cases = {
        {"every lane held",
         [](main_gui& mg, space_station& st) {
             spaceship& other = mg.owner_scene().create("other_ship").add<spaceship>();
             for (StationLandingPath& p : st.paths) p.ship = &other;
         }},
        {"no station", [](main_gui& mg, space_station& st) { mg.owner_scene().destroy(st.owner()); }},
    };
    for (const no_dock& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder folder;
        headless_game g(folder.path());
        ASSERT_TRUE(g.start());
        main_gui& mg = *g.mg;
        space_station* st = mg.owner_scene().find_first<space_station>(true);
        ASSERT_TRUE(st);
        c.take(mg, *st);
        planet_ground& home = *mg.GetCurPlayer()->cur_planet.get();
        carry_belongings(mg);
        die(g);
        if (HasFatalFailure()) return;
        g.seconds(2.8f);
        spaceship& ship = *mg.GetCurSpaceship();
        EXPECT_EQ(ship.GetCurPlanet(), &home.owner());
        EXPECT_FALSE(ship.GetCurStation());
        EXPECT_EQ(ship.state(), ShipState::stay);
        const platform::vec3 up = platform::normalized(ship.owner().position() - home.center());
        const platform::sun_light* sun = mg.owner_scene().find_first<platform::sun_light>(false);
        ASSERT_TRUE(sun);
        EXPECT_GT(glm::dot(up, -sun->direction()), 0.0f) << "on the night side";
        EXPECT_GT(glm::length(home.GetPosOnSphere(up)), home.water_level()) << "under the sea";
        character* p = mg.GetCurPlayer();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->cur_planet.get(), &home);
        EXPECT_EQ(items_of(*mg.game_save), 0);
        save::load_result r = save::save_file(folder.path()).LoadGameData();
        ASSERT_EQ(r.status, save::load_status::loaded);
        EXPECT_EQ(items_of(*r.game), 0);
        EXPECT_EQ(r.game->player_health, 100.0f);
    }
}

// A save from between a death and its respawn (Z on the death screen, then
// the process ended) holds no health: loading it lets the death go on.
TEST_F(Death, ASaveWithNoHealthLeftRespawnsOnLoad) {
    {
        headless_game g(dir.path());
        ASSERT_TRUE(g.start());
        carry_belongings(*g.mg);
        g.mg->game_save->player_health = 0.0f;
        g.seconds(3.5f);
        g.mg->SaveGameData();
        ASSERT_EQ(g.mg->last_save->outcome, save::save_outcome::written);
    }
    headless_game g(dir.path());
    ASSERT_TRUE(g.start());
    main_gui& mg = *g.mg;
    EXPECT_TRUE(mg.DeadScreen()->shown());
    g.seconds(5.0f);
    EXPECT_EQ(mg.game_save->player_health, 100.0f);
    EXPECT_EQ(items_of(*mg.game_save), 0);
    EXPECT_TRUE(mg.GetCurPlayer());
    EXPECT_TRUE(mg.GetCurSpaceship()->GetCurStation());
}

}  // namespace
