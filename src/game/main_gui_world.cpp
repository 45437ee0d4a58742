// The controller's world side: real planet bodies for every system entry,
// the star-map view opened from the HUD (pan and zoom are the map camera's,
// a tap on a system opens its info window), and the place banner of a
// system.
#include <imgui.h>

#include "game/main_gui.h"
#include "hud/natification_service.h"
#include "items/inventory.h"
#include "items/item_catalogue.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/ui_skin.h"
#include "player/player_session.h"
#include "quests/task_manager.h"
#include "ship/fast_move.h"
#include "terrain/planet_factory.h"
#include "texts/localizator.h"
#include "universe/gen_planets.h"
#include "universe/map_camera.h"
#include "universe/mineral_objects.h"
#include "universe/obj_id.h"
#include "universe/planet_places.h"
#include "universe/system_info_window.h"

namespace skin = platform::skin;

void main_gui::InstallPlanetBodies(gen_planets& g) {
    // Headless runs have no renderer's registry: the factory parses the
    // shipped shaders itself, so the bodies (and their surface queries) are
    // the same as in a window. A preset that does not load leaves plain
    // spheres: the game still runs, on flat ground.
    // The bodies build their ground, colliders and resources round the
    // world's camera rig (never the start screen's backdrop camera).
    planet_hooks hooks;
    hooks.viewer = [self = platform::weak<main_gui>(this)]() -> platform::object* {
        const main_gui* mg = self.get();
        return mg ? mg->m_camera_rig.get() : nullptr;
    };
    hooks.ship_near_orbit = [self = platform::weak<main_gui>(this)](bool near, platform::object& planet) {
        if (main_gui* mg = self.get()) mg->ShipNearSomeOrbit(near, planet);
    };
    // Plants are harvested like minerals: the tool wears the plant down and
    // its material goes to the inventory through the on-foot session.
    hooks.dress_plant = [self = platform::weak<main_gui>(this)](platform::object& plant,
                                                                const plant_template& kind, int count) {
        main_gui* mg = self.get();
        auto& m = plant.add<mineral>();
        m.raw_material = kind.raw_material;
        m.can_scan = false;  // a forest of trackers would hide the places
        m.ico = item_ref{item_kind::raw_material, std::int32_t(kind.raw_material)};
        player_session* session = mg ? mg->m_session.get() : nullptr;
        m.Init(session ? session->inv : nullptr, count);
    };
    if (services.universe)
        register_place_templates(owner_scene(), services.universe->generator, services.shaders);
    std::string error;
    if (!install_planet_bodies(g, services.shaders, std::move(hooks), &error))
        platform::log_error(platform::cat("planet bodies unavailable, planets are plain spheres:\n", error));
}

void main_gui::HookPlanetPlaces(std::vector<PlanetData>& planets) {
    // Every place switches on round the world's camera rig, greets the player
    // with its banner and tells the task manager who arrived where.
    for (PlanetData& rec : planets) {
        for (PlanetObject& po : rec.planet_objects) {
            platform::object* o = po.obj.get();
            if (!o) continue;
            if (auto* a = o->get<distanse_activator>()) a->Init(m_camera_rig.get());
            class planet_object* place = o->get<class planet_object>();
            if (!place) continue;
            place->show_place = [self = platform::weak<main_gui>(this)](PlanetObjectType t) {
                if (main_gui* mg = self.get())
                    if (natification_service* n = mg->m_natif.get()) n->PlayerOnPlanetPlace(t);
            };
            place->on_arrival = [self = platform::weak<main_gui>(this)](class planet_object& p) {
                if (main_gui* mg = self.get()) mg->PlayerInPlace(mg->object_id(&p.owner()));
            };
            place->Init();
        }
    }
}

void main_gui::ShowSystemPlaceInfo(bool report) {
    space_map* map = m_space_map.get();
    if (!map || !game_save) return;
    const int i = map->model().IndexOfSeed(game_save->cur_system_seed);
    if (i < 0) return;
    const star_system& sys = map->model().systems()[static_cast<size_t>(i)];
    if (report) {
        ShowPlaceInfo(PlaceInfoType::space_system, sys.info.name, AtmosphereType::none, sys.id);
        return;
    }
    // A new or loaded game arrives in a system too and the banner names it;
    // only a warp counts as reaching it for the tasks. On foot the planet's
    // banner follows.
    if (natification_service* n = m_natif.get())
        n->ShowPlaceInfo(PlaceInfoType::space_system, sys.info.name, AtmosphereType::none);
}

// --- star map -----------------------------------------------------------------------------

void main_gui::OpenSpaceMap() {
    space_map* map = m_space_map.get();
    if (!world_built || m_map_open || !map) return;
    static constexpr RootType k_map_only[] = {RootType::space_map};
    ActivateRoot(k_map_only);
    map->Show(true);
    // The HUD of the mode underneath goes while the map covers the screen.
    set_active("game/ship_controls", false);
    set_active("game/player_controls", false);
    set_active("game/space_map", true);
    m_map_open = true;
    m_selected_system.reset();
    SpaceMapCameraToCenter();
    trackers.SetActive(false);
    // The route of the hint's go-to step, if it has one.
    const task_manager* tm = tasks();
    map->SetSpacePath(tm ? tm->CheckCurActionIsSpacePath() : std::nullopt);
    PlaySound(SoundType::button_click);
}

void main_gui::SpaceMapCameraToCenter() {
    space_map* map = m_space_map.get();
    if (!map || !game_save) return;
    map_camera* cam = map->Camera();
    const int i = map->model().IndexOfSeed(game_save->cur_system_seed);
    const space_system* ss = map->SystemObject(i);
    if (cam && ss) cam->MoveToSystem(ss->owner().position());
}

void main_gui::OpenSystemInfo(space_system& ss) {
    if (!m_map_open) return;
    m_selected_system = &ss;
    temp_space_system = ss.info;
    PlaySound(SoundType::button_click);
}

void main_gui::CloseSystemInfo() {
    m_selected_system.reset();
    temp_space_system.reset();
    PlaySound(SoundType::button_click);
}

void main_gui::CloseSpaceMap() {
    if (!m_map_open) return;
    m_selected_system.reset();
    temp_space_system.reset();
    if (space_map* map = m_space_map.get()) map->Show(false);
    static constexpr RootType k_world[] = {RootType::space_system, RootType::character_root};
    ActivateRoot(k_world);
    set_active("game/space_map", false);
    const bool on_foot = GetCurPlayer() != nullptr;
    set_active("game/ship_controls", !on_foot);
    set_active("game/player_controls", on_foot);
    trackers.SetActive(true);
    m_map_open = false;
    PlaySound(SoundType::button_click);
}

void main_gui::draw_space_map() {
    const localizator& t = *services.texts;
    space_map* map = m_space_map.get();
    if (!map) return;

    const int cur = game_save ? map->model().IndexOfSeed(game_save->cur_system_seed) : -1;
    if (skin::begin_panel("game/space_map/buttons", {0.98f, 0.01f}, {1.0f, 0.0f},
                          skin::panel_width(0.3f, 220.0f), skin::panel_style::clear)) {
        if (skin::button("game/space_map/close", t.GetWorld(WorldLabel::close))) {
            skin::end_panel();
            CloseSpaceMap();
            return;
        }
        // The current system's name; a tap brings the camera back over it.
        if (cur >= 0 &&
            skin::button("game/space_map/center", map->model().systems()[static_cast<size_t>(cur)].info.name,
                         0.0f, skin::tone::accent)) {
            PlaySound(SoundType::button_click);
            SpaceMapCameraToCenter();
        }
    }
    skin::end_panel();
    draw_reachable_list(cur);

    space_system* picked = m_selected_system.get();
    if (!picked || cur < 0 || picked->index < 0) return;
    const auto& systems = map->model().systems();
    const bool has_varp =
        m_inventory && m_inventory->GetSpaceshipTech(SpaceshipTechType::varp_engine) != nullptr;
    const system_info_view view =
        MakeSystemInfoView(systems[static_cast<size_t>(cur)], systems[static_cast<size_t>(picked->index)],
                           has_varp, GetCurShipVarpDist());
    system_info_texts texts;
    texts.planets = t.GetWorld(WorldLabel::planets);
    texts.distance = t.GetWorld(WorldLabel::distance);
    texts.warp = t.GetWorld(WorldLabel::warp);
    texts.no_varp = t.GetWorld(WorldLabel::no_varp);
    texts.close = t.GetWorld(WorldLabel::close);
    switch (DrawSystemInfoWindow(view, texts)) {
        case system_info_action::close:
            CloseSystemInfo();
            break;
        case system_info_action::warp:
            MoveToSystem();
            break;
        case system_info_action::none:
            break;
    }
}

void main_gui::draw_reachable_list(int cur) {
    space_map* map = m_space_map.get();
    const bool has_varp =
        m_inventory && m_inventory->GetSpaceshipTech(SpaceshipTechType::varp_engine) != nullptr;
    if (!map || cur < 0 || !has_varp) return;
    std::vector<int> reach = ReachableSystems(map->model().systems(), cur, GetCurShipVarpDist());
    if (reach.empty()) return;
    // The nearest few fit a phone's column; the rest stay tappable on the map.
    constexpr size_t k_listed = 8;
    if (reach.size() > k_listed) reach.resize(k_listed);
    if (skin::begin_panel("game/space_map/reachable", {0.01f, 0.12f}, {0.0f, 0.0f},
                          skin::panel_width(0.28f, 200.0f), skin::panel_style::clear)) {
        const auto& systems = map->model().systems();
        for (size_t i = 0; i < reach.size(); ++i) {
            const star_system& sys = systems[static_cast<size_t>(reach[i])];
            const std::string path = platform::cat("game/space_map/reachable/", i);
            if (skin::button(path, sys.info.name))
                if (space_system* ss = map->SystemObject(reach[i])) OpenSystemInfo(*ss);
        }
    }
    skin::end_panel();
}

void main_gui::MoveToSystem() {
    const space_system* picked = m_selected_system.get();
    spaceship* ship = cur_ship.get();
    SpaceshipTech* engine =
        m_inventory ? m_inventory->GetSpaceshipTech(SpaceshipTechType::varp_engine) : nullptr;
    if (!picked || !temp_space_system || !engine || !game_save) return;
    // On foot the ship would leave without its pilot.
    if (!ship || GetCurPlayer()) {
        platform::log_warning("warp: only from the ship");
        return;
    }
    const SpaceshipTechData* data =
        services.catalogue ? services.catalogue->GetSpacehipTechData(SpaceshipTechType::varp_engine)
                           : nullptr;
    if (!TakeWarpFuel(engine->energy, data ? data->fuel_per_second : 0.0f)) {
        SetAlert(AlertType::varp_empty);
        return;
    }
    const SpaceSystemInfo target = *temp_space_system;
    CloseSystemInfo();
    CloseSpaceMap();
    // Stopping plays the fast move's end: only when one was running.
    if (state == MainState::start_fast_move) ShipCancelFastMove();
    if (ship->IsFastMove()) ShipStopFastMove();
    ShipSpeedReset();
    ship->ResetPosiion();
    if (coordinates_shifting* sh = m_shifting.get()) sh->ResetShift();
    temp_space_system = target;
    PaintSystem(true);
    PlaySound(SoundType::button_click);
}

void main_gui::draw_map_hud_buttons(bool in_a_row) {
    // Along the top, the settings button last: the columns down the right
    // edge belong to the on-foot touch buttons (scan, run, jump, fire).
    const localizator& t = *services.texts;
    const struct {
        const char* path;
        std::string_view label;
        void (main_gui::*open)();
    } buttons[] = {
        {"game/panel/space_map", t.GetWorld(WorldLabel::space_map), &main_gui::OpenSpaceMap},
        {"game/panel/inventory", t.GetWorld(WorldLabel::inventory), &main_gui::OpenInventory},
        {"game/panel/crafting", t.GetWorld(WorldLabel::crafting), &main_gui::OpenCraftingList},
        {"tasks/open", t.GetWorld(WorldLabel::tasks), &main_gui::OpenTasks},
        {"game/panel/settings", t.GetWorld(WorldLabel::settings), &main_gui::OpenSettings},
    };
    bool first = true;
    for (const auto& b : buttons) {
        const float w = text_button_width(b.label);
        // In a row: on this line while the panel has room, else the next.
        if (!first && in_a_row &&
            ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + w <=
                ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x)
            ImGui::SameLine();
        first = false;
        if (skin::button(b.path, b.label, w)) (this->*b.open)();
    }
}
