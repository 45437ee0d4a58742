/*
 * Runs the game from the start screen to play, saves it, and answers other parts' questions about
 * the current save. StartUp hands the services to the parts of the scene. StartGame raises the
 * splash, whose middle loads a save or makes a new one; both ways choose a system in
 * temp_space_system, and PaintSystem starts building it. A routine waits for that, places ship and
 * player, and ActivateGameControls opens play. game_save must exist before PaintSystem, and
 * m_inventory refers to it, so the two are replaced together.
 */
#include "game/main_gui.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "bases/base_building.h"
#include "game/quest_bridge.h"
#include "game/surface_finder.h"
#include "hud/natification_service.h"
#include "hud/settings.h"
#include "hud/sound_manager.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "items/item_icons.h"
#include "items/item_screens.h"
#include "items/new_game.h"
#include "online/database.h"
#include "online/generate_id.h"
#include "online/message_manager.h"
#include "online/store_transport.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/system.h"
#include "platform/time.h"
#include "player/camera_mover.h"
#include "player/character.h"
#include "save/save_checks.h"
#include "ship/space_station.h"
#include "ship/spaceship.h"
#include "texts/localizator.h"
#include "universe/asteroid_field.h"
#include "universe/gen_planets.h"
#include "universe/obj_id.h"
#include "universe/system_data.h"

namespace {

constexpr std::int32_t k_default_start_planet_seed = 30917058;
constexpr const char* k_privacy_key = "PP";

TRS trs_of(const platform::object& o) {
    return TRS(o.position(), o.rotation(), o.lossy_scale());
}

// A saved rotation may be all zeros (a pose made from a position alone).
platform::quat safe_rotation(const platform::quat& q) {
    // The negated comparison also catches NaN, which fails every comparison. A zero quaternion has
    // length 0 and becomes the identity, where dividing by it would give NaN.
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(l > 1e-6f) || !std::isfinite(l)) return platform::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return q / l;
}

// The cast keeps the low 32 bits of the tick count, the part that changes between two starts.
std::uint32_t clock_seed() {
    return static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

}  // namespace

void time_destroy::on_start() {
    owner_scene().destroy_after(owner(), time);
}

main_gui::main_gui() : all_layers(k_not_player) {}
main_gui::~main_gui() = default;

// --- start-up ------------------------------------------------------------------

void main_gui::StartUp() {
    platform::set_target_frame_rate(k_game_frame_rate);
    platform::scene& s = owner_scene();
    // A seed of 0 counts as not set and becomes 1. The random landing places are drawn from m_rng,
    // so the same seed repeats the same draws.
    m_rng = random_seed ? random_seed : 1u;

    // The callbacks and the store are set before Init, so that whatever Init reads or reports
    // finds them in place.
    if (settings* st = owner().get_in_children<settings>(true)) {
        m_settings = st;
        st->on_sens = [this](float f) { SetSenetivity(f); };
        st->on_language = [this](std::string_view code) { SetLanguage(code); };
        st->store = services.prefs;
        st->Init();
        // A stored choice wins over the shipped default; one the texts no longer have is dropped.
        if (const std::string& lang = st->GetSettings().language; !lang.empty()) SetLanguage(lang);
    }
    m_sounds = s.find_first<sound_manager>();
    m_music = s.find_first<music_manager>();
    if (sound_manager* sm = m_sounds.get()) {
        sm->sett = m_settings;
        sm->texts = services.texts;
        sm->device = services.audio;
    }
    if (music_manager* mm = m_music.get()) mm->sett = m_settings;
    if (camera_mover* rig = s.find_first<camera_mover>()) m_camera_rig = &rig->owner();
    // Templates handed in through the services win; otherwise the shipped ones are used.
    trackers =
        trackers_manager((services.trackers ? *services.trackers : shipped_tracker_templates()).all_trackers);

    // The icons and the ship's sounds are made now, under the start screen:
    // made on first use they took one frame of some 30 ms and 5 ms as the
    // new game's ship appeared.
    if (services.catalogue) m_icons = std::make_unique<item_icon_atlas>(*services.catalogue);
    if (services.audio) ship_sounds::make(*services.audio);  // kept by the device under their names

    if (natification_service* n = owner().get_in_children<natification_service>(true)) {
        m_natif = n;
        n->texts = services.texts;
        n->sounds = m_sounds;
        n->catalogue = services.catalogue;
    }

    if (space_map* map = s.find_first<space_map>(true)) {
        m_space_map = map;
        // The map gets its generator and settings before Init, which is called last.
        if (services.universe) {
            map->data = &services.universe->generator;
            map->settings = services.universe->map;
        }
        map->on_pick = [this](space_system& picked) { OpenSystemInfo(picked); };
        map->Init(*this, *this);
    }
    if (gen_planets* g = s.find_first<gen_planets>(true)) {
        m_gen_planets = g;
        if (services.universe) g->data = &services.universe->generator;
        g->shaders = services.shaders;
        InstallPlanetBodies(*g);
        // The callback captures this object, so its key is kept and on_disable uses it to
        // unregister.
        m_ready_key = g->AddPaintSystemReady(
            [this](bool move, std::vector<PlanetData>& planets) { PaintSystemReady(move, planets); });
    }
    for (root_obj* r : s.find_all<root_obj>(true)) m_roots.emplace_back(r);
    m_shifting = s.find_first<coordinates_shifting>(true);
    // When the world's origin moves, the current ship is told by how much. cur_ship is read at the
    // time of the shift, so a ship created later is covered too.
    if (coordinates_shifting* sh = m_shifting.get())
        sh->on_shifted = [this](const platform::vec3& delta) {
            if (spaceship* ship = cur_ship.get()) ship->OriginShifted(delta);
        };
    m_save_file = std::make_unique<save::save_file>(services.save_folder);

    // Start screen: only "start" is up; the privacy panel only until accepted.
    set_active("game", false);
    set_active("saving", false);
    set_active("start", true);
    set_active("start/splash", false);
    platform::prefs& p = services.prefs ? *services.prefs : platform::global_prefs();
    set_active("start/privacy", !p.has_key(k_privacy_key));
    if (platform::object* splash = panel("start/splash")) {
        if (auto* anim = splash->get<platform::animation_player>()) {
            // The splash clips call back by these event names: SplashCenter loads the world while
            // the screen is covered, and DeativateObj clears the start screen away.
            anim->set_event_handler("SplashCenter", [this] { SplashCenter(); });
            anim->set_event_handler("DeativateObj", [this] { DeativateObj(); });
        }
    }
    static constexpr RootType k_start_roots[] = {RootType::space_system, RootType::character_root};
    ActivateRoot(k_start_roots);
    // These run after the managers above were found and stored, so they may rely on members such
    // as m_sounds and m_gen_planets.
    StartUpPlayer();
    StartUpOnline();
    StartUpBases();
    StartUpShip();
    StartUpShipEditor();
    StartUpRecall();
    StartUpDeath();
    m_started = true;
}

platform::object* main_gui::panel(std::string_view path) const {
    return owner().find(path);
}

void main_gui::set_active(std::string_view path, bool active) {
    // A path that is not in the scene is passed over, so callers need not check that a panel
    // exists.
    if (platform::object* o = panel(path)) o->set_active(active);
}

// --- start flow ------------------------------------------------------------------

void main_gui::StartGame() {
    platform::object* splash = panel("start/splash");
    // game_save is set as soon as loading begins, so this also refuses a start once a game is
    // running.
    if (game_save || (splash && splash->active_self())) return;  // a second tap while the splash runs
    platform::log_info("StartGame: the splash covers the screen");
    PlaySound(SoundType::button_click);
    if (music_manager* m = m_music.get()) m->PlayMisic(MusicType::first_start);
    if (!splash) {
        SplashCenter();
        return;
    }
    splash->set_active(true);
    auto* anim = splash->get<platform::animation_player>();
    // Without a splash clip no event would arrive, so the loading starts straight away instead of
    // leaving the player on a covered screen.
    if (!anim || !anim->play("splash")) SplashCenter();
}

void main_gui::SplashCenter() {
    GenWorld();
}

void main_gui::GenWorld() {
    set_active("start/start_game", false);
    LoadGameData();
}

// Only a readable file leads to ApplyGameData. A missing and an unreadable one both start a new
// game, but the unreadable one also sets save_damaged, and save_left_in_place when the loader
// names a file it left where it was.
void main_gui::LoadGameData() {
    save::load_result r = m_save_file->LoadGameData();
    switch (r.status) {
        case save::load_status::loaded:
            game_save = std::move(r.game);
            ApplyGameData();
            return;
        case save::load_status::unreadable:  // the save file has logged why
            save_damaged = true;
            save_left_in_place = !r.left_in_place.empty();
            GetStartData();
            return;
        case save::load_status::no_file:
            GetStartData();
            return;
    }
}

// --- new game ---------------------------------------------------------------------

void main_gui::GetStartData() {
    set_active("start/start_game", false);
    game_save = std::make_unique<GameSave>();
    // A new game gets a new user id. Bases are recognised as the player's own by this id, so it
    // has to stay the same for the life of the save.
    game_save->user_id = online::GenerateID(static_cast<int>(online::k_user_id_length));

    const new_game_content& start = *services.new_game;
    for (std::shared_ptr<InventoryData>& inv : make_start_inventories(start))
        game_save->inventorys.push_back(std::move(inv));
    m_quests.reset();
    // Built on the new save, with the start inventories already in it. The blueprints below are
    // added through this object, so it must come before them.
    m_inventory = std::make_unique<inventory>(*game_save, *services.catalogue, *this, *this, services.texts);
    for (const auto& bp : start.blueprints) m_inventory->AddBluprint(*bp, false);
    for (BaseBlockType b : start.base_blocks) {
        // The editor adds the block when there is one. Without it the type goes straight into the
        // save's list, and the search keeps a type listed twice in the start content from
        // appearing twice.
        if (base_building* e = bases())
            e->AddBaseBlockBlueprint(b, false);
        else if (std::ranges::find(game_save->awalable_base_blocks, b) ==
                 game_save->awalable_base_blocks.end())
            game_save->awalable_base_blocks.push_back(b);
    }
    for (ShipBlockType b : start.ship_blocks)
        if (std::ranges::find(game_save->awalable_ships_blocks, b) == game_save->awalable_ships_blocks.end())
            game_save->awalable_ships_blocks.push_back(b);

    find_data = PlanetFindData{};
    find_data.find_order = true;
    find_data.need_seed = true;
    // A start seed of 0 on the map means that none was chosen, and the built-in one is used, as it
    // is when there is no universe at all.
    find_data.seed = services.universe && services.universe->map.start_planet_seed != 0
                         ? services.universe->map.start_planet_seed
                         : k_default_start_planet_seed;
    find_data.need_day = true;
    find_data.is_day = services.universe ? services.universe->map.start_is_day : true;
    find_planet_resylt.reset();
    if (space_map* map = m_space_map.get()) {
        find_planet_resylt = map->FindPlanetAtStart(find_data);
        if (!find_planet_resylt) {
            // The shipped map always holds the start planet; a changed map
            // may not: start in the first system rather than nowhere.
            platform::log_error(platform::cat("new game: no planet with seed ", find_data.seed,
                                              " on the star map; starting in the first system"));
            // System index 0 with planet seed 0. If no planet there has that seed, ChosePlanet
            // takes the first one that has an object.
            if (!map->model().systems().empty()) find_planet_resylt = FindPlanetResylt{0, 0};
        }
        if (find_planet_resylt)
            temp_space_system = map->model().systems()[static_cast<size_t>(find_planet_resylt->system)].info;
    }

    // The routine waits while the system is being entered, so the painting has to be started
    // before it.
    PaintSystem(false);
    start_routine(ChosePlanetAfterEntry());
}

platform::routine main_gui::WaitForEntry() {
    // The generator is looked up again after every frame, because it may be destroyed while the
    // routine is suspended. A vanished generator ends the wait.
    for (gen_planets* g = m_gen_planets.get(); g && g->Entering(); g = m_gen_planets.get())
        co_await platform::next_frame{};
}

platform::routine main_gui::ChosePlanetAfterEntry() {
    co_await WaitForEntry();
    ChosePlanet();
}

void main_gui::ChosePlanet() {
    planet_for_spawn.reset();
    gen_planets* g = m_gen_planets.get();
    if (g && find_planet_resylt) {
        // A planet counts only if its object exists. Should two share the seed, the later one is
        // taken, as in planet_object.
        for (const PlanetData& p : g->planets_in_system)
            if (p.seed == find_planet_resylt->planet_seed && p.planet_obj) planet_for_spawn = p.planet_obj;
        if (!planet_for_spawn) {
            for (const PlanetData& p : g->planets_in_system)
                if (p.planet_obj) {
                    platform::log_warning(platform::cat("new game: planet ", find_planet_resylt->planet_seed,
                                                        " is not in the system; starting on '", p.planet_name,
                                                        "'"));
                    planet_for_spawn = p.planet_obj;
                    break;
                }
        }
    }
    // Started even when nothing was found; PlacePlayer handles the empty reference by starting the
    // game in the ship.
    start_routine(PlacePlayer(planet_for_spawn));
}

// The planet is held weakly because the routine sleeps twice and the object may be gone when it
// wakes. It is therefore looked up again after each wait.
platform::routine main_gui::PlacePlayer(platform::weak<platform::object> planet) {
    co_await platform::wait_seconds{1.0f};
    platform::object* p = planet.get();
    const PlanetData* rec = planet_record(p);
    if (!p || !rec) {
        // Nowhere to stand: the game starts in the ship at the origin.
        platform::log_error("new game: no planet to start on; the player starts in the ship");
        CreateDefautShip();
        ActivateGameControls();
        co_return;
    }
    const surface_finder ps = surface_finder::of(*rec);
    // The sun's direction is what tells day from night here. It is only asked for when the search
    // needs a certain time of day.
    const surface_point hit = find_data.need_day
                                  ? ps.GetRandomPosOnPlanetDayTime(find_data.is_day, sun_direction(), m_rng)
                                  : ps.GetRandomPosOnPlanet(m_rng);
    PlaceShip(hit, *p);
    // The rig moves to the landing place before the second wait, so the view is already there when
    // the player steps out.
    if (platform::object* rig = m_camera_rig.get()) rig->set_position(hit.point);
    co_await platform::wait_seconds{1.0f};
    if (!planet.get()) co_return;
    const platform::vec3 up = hit.point - ps.center;
    // Turns +Z to point away from the planet's centre. A point at the centre has no such
    // direction, and normalizing a zero vector would give NaN, so the identity stands in.
    const platform::quat rot = glm::length(up) > 1e-5f
                                   ? platform::from_to_rotation(platform::vec3(0, 0, 1), glm::normalize(up))
                                   : platform::quat(1.0f, 0.0f, 0.0f, 0.0f);
    OutFromShip(hit.point, rot, planet.get(), nullptr, false);
    if (coordinates_shifting* sh = m_shifting.get())
        sh->Init(*this, *this, true, false, platform::vec3(0.0f));
    ActivateGameControls();
}

void main_gui::PlaceShip(const surface_point& hit, platform::object& planet) {
    CreateDefautShip();
    spaceship* ship = cur_ship.get();
    const PlanetData* rec = planet_record(&planet);
    if (!ship || !rec) return;
    // The ship lands near the player's point but not on it, with 10 and 100 as the limits of the
    // distance.
    const surface_point around = surface_finder::of(*rec).GetRandomPointAroundPos(hit, 10.0f, 100.0f, m_rng);
    ship->owner().set_position_and_rotation(
        around.point, platform::from_to_rotation(platform::vec3(0, 1, 0), around.normal));
    // The ship is told its rotation as well as its object, so the two agree from the first frame.
    // PlaceShipToPos does the same for a loaded ship.
    ship->SetRotation(ship->owner().rotation());
    // It stands in the planet's region from the start.
    ship->SetInOrbit(true, planet);
}

// --- loaded game -----------------------------------------------------------------------

void main_gui::ApplyGameData() {
    GameSave& g = *game_save;
    // Runs before anything reads the loaded data; the repairs below then work on its outcome.
    save::check_loaded_save(g);
    // Fields a file may leave empty that the running game needs.
    if (!g.spaceship_state) g.spaceship_state = std::make_shared<CurSpaceshipState>();
    // The game needs both of these inventories. GetInventory skips null entries, so the search
    // works before they are erased, and a save that has both is left as it is.
    for (InventoryType t : {InventoryType::tool, InventoryType::player}) {
        if (GetInventory(t)) continue;
        platform::log_warning(platform::cat("save: no inventory of type ", t, "; an empty one is made"));
        auto inv = std::make_shared<InventoryData>();
        inv->inventory_type = t;
        g.inventorys.push_back(inv);
    }
    // Erased before the inventory object is built, so it starts from a list without gaps.
    std::erase(g.inventorys, nullptr);
    m_quests.reset();
    m_inventory = std::make_unique<inventory>(g, *services.catalogue, *this, *this, services.texts);

    if (space_map* map = m_space_map.get()) {
        // If no entry system can be chosen, temp_space_system stays empty, and PaintSystem logs
        // that and paints nothing.
        if (auto entry =
                ChooseEntrySystem(map->model(), g.cur_system_seed, static_cast<std::int32_t>(clock_seed())))
            temp_space_system = map->model().systems()[static_cast<size_t>(entry->system)].info;
    }
    PaintSystem(false);
    start_routine(PlacePlayerFromSave());
}

platform::routine main_gui::PlacePlayerFromSave() {
    co_await WaitForEntry();
    co_await platform::end_of_frame{};
    PlaceShipToPos();
    spaceship* ship = cur_ship.get();
    if (platform::object* rig = m_camera_rig.get(); rig && ship) rig->set_position(ship->owner().position());
    co_await platform::end_of_frame{};
    // Read again because the ship may have been removed during the wait.
    ship = cur_ship.get();
    const auto& pd = game_save->player_data;
    // save_now keeps player_data only while the player is outside, so a stored position means on
    // foot and its absence means seated in the ship. The second case gives the camera to the ship
    // and swaps the control panels.
    if (pd && pd->position) {
        OutFromShip(pd->position->GetPos(), safe_rotation(pd->position->GetRot()),
                    ship ? ship->GetCurPlanet() : nullptr, GetShipSpaceStation(), false);
    } else {
        game_save->player_data.reset();
        if (auto* rig = m_camera_rig.get() ? m_camera_rig->get<camera_mover>() : nullptr; rig && ship)
            rig->SetTarget(ship->camera_target.get(), false, true);
        set_active("game/ship_controls", true);
        set_active("game/player_controls", false);
    }
    ActivateGameControls();
    // Saved between a death and its respawn (the process ended meanwhile):
    // the death goes on, or the player would walk on at no health for good.
    if (game_save->player_health <= 0.0f) PlayerDead();
}

void main_gui::PlaceShipToPos() {
    GameSave& g = *game_save;
    CurSpaceshipState& st = *g.spaceship_state;
    // The index comes from the file, so it is checked against both ends of the list and the entry
    // against null. With two ships, an index of 2 or -1 falls through to the default ship.
    const bool listed = st.cur_ship >= 0 && st.cur_ship < static_cast<int>(g.spaceships.size()) &&
                        g.spaceships[static_cast<size_t>(st.cur_ship)];
    if (listed) {
        LoadSpaceship(g.spaceships[static_cast<size_t>(st.cur_ship)], st.state);
    } else {
        platform::log_warning(
            platform::cat("save: no ship at index ", st.cur_ship, "; the default ship is given"));
        CreateDefautShip();
    }
    spaceship* ship = cur_ship.get();
    if (!ship) return;
    if (st.position) {
        ship->owner().set_position(st.position->GetPos());
        ship->SetRotation(safe_rotation(st.position->GetRot()));
    }
    // No player data means that the player sits in the ship, so no tracker has to lead there.
    if (!g.player_data) trackers.DisableTrackers(TrackerType::ship);
    if (coordinates_shifting* sh = m_shifting.get())
        sh->Init(*this, *this, true, true,
                 st.coordinates_pos ? st.coordinates_pos->GetPos() : platform::vec3(0.0f));
    // With the system back in place: the planet whose sphere the ship stands on or near.
    if (gen_planets* gp = m_gen_planets.get()) {
        // A planet qualifies when the ship is less than a quarter of its radius above it: under
        // 100 for a radius of 400. The first one is taken because the ship has no planet yet,
        // whatever `best` holds; later ones must be lower. So the ship ends up with the planet it
        // is closest to.
        float best = 0.0f;
        for (const PlanetData& p : gp->planets_in_system) {
            const surface_finder ps = surface_finder::of(p);
            const float above = ps.HeightAbove(ship->owner().position());
            if (p.planet_obj && above < ps.radius * 0.25f && (!ship->GetCurPlanet() || above < best)) {
                ship->SetInOrbit(true, *p.planet_obj);
                best = above;
            }
        }
    }
}

void main_gui::ActivateGameControls() {
    set_active("game", true);
    // Until this is set, the save key in on_update does nothing, so a half-built world cannot
    // overwrite the file.
    world_built = true;
    // A game that starts in open space (saved there) shows its field at
    // once: no region will be left to say so.
    if (asteroid_manager* am = m_asteroids.get()) {
        const spaceship* s = cur_ship.get();
        // The field is drawn only for a player who is aboard, away from any orbit and not docked.
        am->SetCanDraw(s && !s->IsNearOrbit() && !s->GetCurStation() && !GetCurPlayer());
    }
    platform::log_info("world built: the game controls are shown");
    StartStory();
    platform::object* splash = panel("start/splash");
    auto* anim =
        splash && splash->active_in_hierarchy() ? splash->get<platform::animation_player>() : nullptr;
    // The closing clip calls DeativateObj by its event. When the splash is hidden or has no such
    // clip, it is called directly, or the start screen would stay up.
    if (!anim || !anim->play("splash_end")) DeativateObj();
}

void main_gui::DeativateObj() {
    set_active("start/splash", false);
    set_active("start", false);
    // The backdrop is searched for in the whole scene, as it does not hang under this object.
    if (platform::object* backdrop = owner_scene().find("start_backdrop")) backdrop->set_active(false);
}

// --- systems -----------------------------------------------------------------------------

void main_gui::PaintSystem(bool is_move) {
    gen_planets* g = m_gen_planets.get();
    // Checked before the save is touched, so a failed choice leaves cur_system_seed as it was.
    if (!temp_space_system) {
        platform::log_error("PaintSystem: no system to paint");
        return;
    }
    game_save->cur_system_seed = temp_space_system->seed;
    // Copied and then cleared, so that one choice paints one system and a later call cannot repeat
    // it by accident.
    SpaceSystemInfo info = *temp_space_system;
    temp_space_system.reset();
    if (space_map* map = m_space_map.get()) {
        // The map's own record of the seed is preferred to the copy chosen earlier. A seed the map
        // does not know gives a negative index and leaves the copy in use.
        const int i = map->model().IndexOfSeed(game_save->cur_system_seed);
        if (i >= 0) info = map->model().systems()[static_cast<size_t>(i)].info;
    }
    // Spread over frames, a warp's as well as a start's or a load's under
    // the splash: what stands in the system is placed once it is whole.
    if (g) g->StartSystem(info, is_move);
}

void main_gui::PaintSystemReady(bool is_move, std::vector<PlanetData>& planets) {
    // Called by the generator once the system stands whole. The planets are dressed first, and the
    // bases from the save are loaded before the online part is asked for the system.
    DressPlanets(planets);
    HookStations();
    HookShipTerminals();
    HookPlanetPlaces(planets);
    if (base_building* b = bases()) b->LoadSystemBases(game_save->bases, game_save->cur_system_seed, planets);
    LoadSystemOnline(is_move, planets);
    RenewTrackers(planets);
    HookTalkers();
    ShowSystemPlaceInfo(is_move);
    // The star map's chunks measure from the map camera, not the rig.
    const platform::object* map_root = GetRoot(RootType::space_map);
    for (distance_active* d : owner_scene().find_all<distance_active>(true))
        if (!map_root || !d->owner().is_descendant_of(*map_root)) d->target = m_camera_rig;
}

const PlanetData* main_gui::planet_record(const platform::object* planet) const {
    const gen_planets* g = m_gen_planets.get();
    if (!g || !planet) return nullptr;
    // The result points into planets_in_system, so use it at once and do not keep it across a wait
    // or a change of system.
    for (const PlanetData& p : g->planets_in_system)
        if (p.planet_obj.get() == planet) return &p;
    return nullptr;
}

platform::object* main_gui::planet_object(std::int32_t seed) const {
    const gen_planets* g = m_gen_planets.get();
    if (!g) return nullptr;
    platform::object* found = nullptr;
    // There is no early exit, so the last planet with the seed and a living object wins.
    for (const PlanetData& p : g->planets_in_system)
        if (p.seed == seed && p.planet_obj) found = p.planet_obj.get();
    return found;
}

std::string main_gui::object_id(const platform::object* o) const {
    if (const obj_id* id = o ? o->get<obj_id>() : nullptr) return id->id;
    return {};
}

platform::vec3 main_gui::sun_direction() const {
    if (const platform::sun_light* sun = owner_scene().find_first<platform::sun_light>(false))
        return sun->direction();
    // Without a sun the light is taken to fall straight down, so the day and night search still
    // has a direction to work with.
    return {0.0f, -1.0f, 0.0f};
}

// --- audio sources ------------------------------------------------------------------------------

void main_gui::register_sources(platform::object& o) {
    if (settings* st = m_settings.get()) {
        const auto sources = audio_sources_of(o);
        st->AddAud(sources);
    }
}

void main_gui::unregister_sources(platform::object& o) {
    if (settings* st = m_settings.get()) {
        const auto sources = audio_sources_of(o);
        st->RemoveAuds(sources);
    }
}

// --- roots ------------------------------------------------------------------------------------

bool main_gui::HasRootInArray(RootType t, std::span<const RootType> rs) {
    return std::find(rs.begin(), rs.end(), t) != rs.end();
}

void main_gui::ActivateRoot(std::span<const RootType> rs) {
    // Sets every known root, not just the listed ones: a root whose type is missing from `rs` is
    // switched off. Roots already destroyed are skipped.
    for (const auto& r : m_roots)
        if (root_obj* ro = r.get()) ro->owner().set_active(HasRootInArray(ro->root_type, rs));
}

platform::object* main_gui::GetRoot(RootType t) {
    for (const auto& r : m_roots)
        if (root_obj* ro = r.get(); ro && ro->root_type == t) return &ro->owner();
    return nullptr;
}

// --- save file ----------------------------------------------------------------------------------

void main_gui::SaveGameData() {
    save_now(false);
}

void main_gui::save_now(bool must_write) {
    // Nothing is written before a game exists, for example on the start screen.
    if (!game_save || !m_save_file) return;
    const double now = owner_scene().time().time;
    if (!must_write && !m_save_file->can_save(now)) return;  // cooling down: dropped, not queued
    if (!game_save->spaceship_state) game_save->spaceship_state = std::make_shared<CurSpaceshipState>();
    // A live pose gone bad (a physics blow-up) keeps the last sane one on
    // file rather than writing NaN into every later save.
    const auto store_pose = [](std::shared_ptr<TRS>& slot, const platform::object& o, std::string_view what) {
        // The slot is replaced only by a sane pose. Otherwise it keeps what it held, which is null
        // if no pose was ever stored.
        TRS live = trs_of(o);
        if (save::pose_is_sane(live)) {
            slot = std::make_shared<TRS>(live);
        } else {
            platform::log_warning(platform::cat("save: the ", what, "'s pose (", live.xp, ", ", live.yp, ", ",
                                                live.zp, ") is not sane; the last one is kept"));
        }
    };
    // Without a ship the stored position is left alone, so the last known one is written again.
    if (spaceship* ship = cur_ship.get())
        store_pose(game_save->spaceship_state->position, ship->owner(), "ship");
    if (const character* pl = GetCurPlayer()) {
        // An existing record is reused rather than replaced, because store_pose may have to fall
        // back on the pose inside it.
        if (!game_save->player_data) game_save->player_data = std::make_shared<PlayerOutData>();
        store_pose(game_save->player_data->position, pl->owner(), "player");
    } else {
        // An empty record is how a later load knows that the player was in the ship, so it must be
        // cleared as soon as nobody is outside.
        game_save->player_data.reset();
    }
    // must_write is passed on as well, since the check above only spares the work of a save that
    // would be dropped.
    last_save = m_save_file->SaveGameData(*game_save, now, must_write);
    switch (last_save->outcome) {
        case save::save_outcome::written:
            // Only a save that reached the disk shows the indicator; on_update counts this time
            // down and hides it.
            m_saving_shown = saving_indicator_time;
            set_active("saving", true);
            platform::log_info(platform::cat("saved to '", m_save_file->path().string(), "'"));
            break;
        case save::save_outcome::dropped:
            break;
        case save::save_outcome::failed:  // the save file has logged why
            break;
    }
}

void main_gui::RemoveSave() {
    PlaySound(SoundType::button_click);
    // Deletes the file alone. The game in memory goes on, and its next save writes the file again.
    if (m_save_file) m_save_file->RemoveSave();
}

// --- queries ------------------------------------------------------------------------------------

InventoryData* main_gui::GetInventory(InventoryType t) const {
    if (!game_save) return nullptr;
    for (const auto& inv : game_save->inventorys)
        if (inv && inv->inventory_type == t) return inv.get();
    return nullptr;
}

platform::object* main_gui::GetShipSpaceStation() const {
    const spaceship* s = cur_ship.get();
    const space_station* st = s ? s->GetCurStation() : nullptr;
    return st ? &st->owner() : nullptr;
}

int main_gui::GetCurSpaceshipIndex(const SpaceshipData* d) const {
    if (!game_save || !d) return -1;
    // Compares addresses, not contents, so two ships with equal data stay distinct. -1 means that
    // it is not in the save.
    for (size_t i = 0; i < game_save->spaceships.size(); ++i)
        if (game_save->spaceships[i].get() == d) return static_cast<int>(i);
    return -1;
}

bool main_gui::PlayerHaveShipBlock(ShipBlockType t) const {
    return game_save &&
           std::find(game_save->awalable_ships_blocks.begin(), game_save->awalable_ships_blocks.end(), t) !=
               game_save->awalable_ships_blocks.end();
}

bool main_gui::PlayerHaveBaseBlock(BaseBlockType t) const {
    return game_save &&
           std::find(game_save->awalable_base_blocks.begin(), game_save->awalable_base_blocks.end(), t) !=
               game_save->awalable_base_blocks.end();
}

bool main_gui::CheckNPCForTalk(std::string_view id) const {
    if (!game_save) return false;
    for (const nullable_string& n : game_save->talked_npcs)
        if (n && *n == id) return true;
    return false;
}

float main_gui::GetShipMinDist() const {
    const SpaceshipTech* t =
        m_inventory ? m_inventory->GetSpaceshipTech(SpaceshipTechType::inventory_teleport) : nullptr;
    return t ? static_cast<float>(t->count) : 0.0f;
}

float main_gui::GetCurShipVarpDist() const {
    return m_inventory ? m_inventory->GetShipVarpDist() : 0.0f;
}

bool main_gui::CheckCurShipAwalable() const {
    const spaceship* ship = cur_ship.get();
    if (!ship) return false;
    const character* pl = GetCurPlayer();
    // A docked ship, or one with the player aboard, is available without measuring any distance.
    if (ship->GetCurStation() || !pl) return true;
    const float d = glm::distance(ship->owner().position(), pl->owner().position());
    return d < std::max(min_dist_to_ship - GetShipMinDist(), 0.0f);
}

InventoryData* main_gui::CurrentShipInventory() const {
    const spaceship* ship = cur_ship.get();
    return ship && ship->ship_data ? ship->ship_data->GetInventory().get() : nullptr;
}

platform::object* main_gui::GetCurShip() {
    spaceship* s = cur_ship.get();
    return s ? &s->owner() : nullptr;
}

platform::object* main_gui::GetPlayer() {
    character* p = GetCurPlayer();
    return p ? &p->owner() : nullptr;
}

bool main_gui::add_currency(std::int32_t& balance, std::int32_t c, bool consume) {
    // A price asked without `consume` only tells whether the balance covers it: -50 against 30
    // changes nothing. A gain is added whatever `consume` says.
    if (c < 0 && !consume) return balance_allows(balance, c);
    return add_to_balance(balance, c);
}

bool main_gui::AddMoney(std::int32_t c, bool consume) {
    return game_save && add_currency(game_save->money, c, consume);
}
bool main_gui::AddDatas(std::int32_t c, bool consume) {
    return game_save && add_currency(game_save->datas, c, consume);
}

bool main_gui::AddRawMaterialToInventory(RawMaterialType t, std::int32_t count) {
    return m_inventory && m_inventory->AddRawMaterialToInventory(t, count);
}

void main_gui::ShowPlaceInfo(PlaceInfoType t, std::string_view name, AtmosphereType atm,
                             std::string_view id) {
    if (natification_service* n = m_natif.get()) n->ShowPlaceInfo(t, name, atm);
    // Reported even when there is no notification panel, so arriving at a place counts without its
    // message.
    PlayerInPlace(id);
}

void main_gui::SetAlert(AlertType alert) {
    if (natification_service* n = m_natif.get()) n->ShowAlert(alert);
}

void main_gui::SetAddItemNatif(const item_natif& natif) {
    if (natification_service* n = m_natif.get())
        n->AddItemToInventoryNatif(AddItemNatifData(natif.name, natif.count, natif.item));
}

void main_gui::SetAddBlueprintNatif(const blueprint_natif& natif) {
    if (natification_service* n = m_natif.get())
        n->AddBlueprintNatif(BlueprintNatifData{natif.name, natif.target});
}

void main_gui::PlaySound(SoundType sound) {
    if (sound_manager* s = m_sounds.get()) s->PlaySound(sound);
}

void main_gui::PlayVoice(VoiceType voice) {
    if (sound_manager* s = m_sounds.get()) s->PlayVoice(voice);
}

void main_gui::PlayAtmosphereVoice(AtmosphereType atmosphere) {
    if (sound_manager* s = m_sounds.get()) s->PlayAtmosphereVoice(atmosphere);
}

// --- handlers ------------------------------------------------------------------------------------

void main_gui::OpenSettings() {
    PlaySound(SoundType::button_click);
    // The stored values are loaded into the panel on each opening, before it is shown.
    if (settings* st = m_settings.get()) st->LoadSettings(st->GetSettings());
    set_active("game/settings", true);
}

void main_gui::CloseSettings() {
    PlaySound(SoundType::button_click);
    set_active("game/settings", false);
}

void main_gui::PrivacyAccept() {
    PlaySound(SoundType::button_click);
    platform::prefs& p = services.prefs ? *services.prefs : platform::global_prefs();
    p.set_int(k_privacy_key, 1);
    // The panel closes either way, so a failed write does not keep the player from the game.
    if (!p.save())
        platform::log_warning("privacy: the acceptance could not be stored; it is asked again next time");
    set_active("start/privacy", false);
}

void main_gui::PrivacyRead() {
    PlaySound(SoundType::button_click);
    if (!platform::open_url(services.privacy_url))
        platform::log_warning(platform::cat("privacy: cannot open '", services.privacy_url, "'"));
}

// --- frame ------------------------------------------------------------------------------------

void main_gui::on_update(float dt) {
    // The store's answers, and the client's paced deliveries and timer.
    m_online_time += dt;
    // Answers are handed out from here, on the frame. With a database its update gets the running
    // time, the sum of all dt; without one the queued calls are run directly.
    if (m_database)
        m_database->update(m_online_time);
    else
        m_dispatcher.run_pending();
    if (state == MainState::start_fast_move) ShipStartFastMoveTimer(dt);
    if (state == MainState::call_ship) CallShipLoop();
    // The first test keeps an idle timer from hiding the panel every frame. With 0.02 left and a
    // dt of 0.03 it drops to -0.01, hides the panel once, and is not looked at again until the
    // next save.
    if (m_saving_shown > 0.0f && (m_saving_shown -= dt) <= 0.0f) set_active("saving", false);
    // Goes through SaveGameData, so presses during the cool-down are dropped.
    if (world_built && services.input && services.input->key_pressed(platform::key::z)) SaveGameData();
    UpdateQuests(dt);
}

void main_gui::on_disable() {
    if (gen_planets* g = m_gen_planets.get(); g && m_ready_key) {
        g->RemovePaintSystemReady(m_ready_key);
        // Cleared so that a second disable does not remove a key that is no longer registered.
        m_ready_key = 0;
    }
}
