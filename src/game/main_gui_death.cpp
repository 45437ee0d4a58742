// The controller's death and respawn: the death screen, then the player
// wakes in the ship docked at the system's station with every item list
// emptied (installed techs stay) and is let out onto the station floor.
// With no station or no free lane the ship is landed on the day side of the
// planet the player died on instead. The respawn's saves are written past
// the save cooldown: the emptied, docked state must reach the disk, or a
// restart would hand the lost items back.
#include <imgui.h>

#include <algorithm>

#include "game/dead_screen.h"
#include "game/main_gui.h"
#include "items/inventory.h"
#include "items/item_screens.h"
#include "platform/data_folder.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/ui_skin.h"
#include "player/camera_mover.h"
#include "player/character.h"
#include "player/planet_ground.h"
#include "player/player_session.h"
#include "ship/space_station.h"
#include "texts/localizator.h"
#include "universe/gen_planets.h"

namespace skin = platform::skin;

namespace {

constexpr float k_let_out_delay = 0.5f;  // seconds between waking in the ship and stepping out

}  // namespace

void main_gui::StartUpDeath() {
    platform::object* game = panel("game");
    if (!game) return;
    platform::scene& s = owner_scene();
    platform::object* screen = game->find_child("dead_screen");
    if (!screen) screen = &s.create("dead_screen", game);
    platform::object* splash = screen->find_child("splash");
    if (!splash) splash = &s.create("splash", screen);
    splash->set_active(false);
    if (!splash->get<dead_splash>()) splash->add<dead_splash>();
    auto* anim = screen->get<platform::animation_player>();
    if (!anim) {
        anim = &screen->add<platform::animation_player>();
        const std::filesystem::path file =
            platform::shipped_data_folder() / "animations" / "dead_screen.json";
        platform::animation_load_result clips = platform::load_animation_clips(file);
        for (const std::string& e : clips.errors) platform::log_error(e);
        for (platform::animation_clip& c : clips.clips) anim->add_clip(std::move(c));
    }
    dead_screen* d = screen->get<dead_screen>();
    if (!d) d = &screen->add<dead_screen>();
    d->on_respawn = [this] { RespawmPlayerOnStation(); };
    m_dead_screen = d;
}

void main_gui::PlayerDead() {
    // Whatever screen was open shows the items about to be lost.
    if (m_item_screens && m_item_screens->any_open()) CloseInventory();
    if (dead_screen* d = m_dead_screen.get()) {
        d->Dead();
        return;
    }
    RespawmPlayerOnStation();
}

void main_gui::PlayerLowHealth(bool low) {
    if (player_session* s = m_session.get()) s->PlayerLowHealth(low);
}

void main_gui::ClearInventory() {
    if (m_inventory) m_inventory->ClearInventory();
}

void main_gui::RespawmPlayerOnStation() {
    if (!game_save) return;
    game_save->player_health = 100.0f;
    PlayerLowHealth(false);
    ClearInventory();
    if (state == MainState::call_ship) CancelCallShip();
    CloseBuilding();

    // The planet to fall back on: where the player died, else the ship's.
    platform::weak<platform::object> died_on;
    if (const character* c = GetCurPlayer())
        if (const planet_ground* g = c->cur_planet.get()) died_on = &g->owner();
    if (!cur_ship) CreateDefautShip();
    spaceship* ship = cur_ship.get();
    if (!ship) {
        platform::log_error("respawn: no ship to wake in");
        return;
    }
    if (!died_on) died_on = ship->GetCurPlanet();
    GoToShip(*ship);

    bool docked = false;
    if (space_station* st = owner_scene().find_first<space_station>(true)) {
        st->ClearPath(*ship);  // a lane it held before is free again
        StationLandingPath* lane = st->GetFreePath();
        const platform::object* dock = lane && !lane->poses.empty() ? lane->poses.back().get() : nullptr;
        if (dock) {
            lane->ship = ship;
            ship->owner().set_position_and_rotation(dock->position(), dock->rotation());
            ship->SetRotation(dock->rotation());
            docked = true;
        }
    }
    if (!docked) {
        platform::object* planet = died_on.get();
        if (!planet)
            if (const gen_planets* g = m_gen_planets.get())
                for (const PlanetData& p : g->planets_in_system)
                    if (!planet && p.planet_obj) planet = p.planet_obj.get();
        platform::log_warning("respawn: no free docking place; the ship lands on the day side instead");
        if (!planet || !LandShipOnDaySide(*planet))
            platform::log_error("respawn: no planet to land on; the ship stays where it is");
    }
    ship->flight.body = {ship->owner().position(), ship->owner().rotation()};
    if (auto* rig = m_camera_rig.get() ? m_camera_rig->get<camera_mover>() : nullptr) rig->Snap();
    if (platform::physics_world* w = platform::physics_world::of(owner_scene())) w->sync_transforms();
    save_now(true);
    start_routine(LetOutAfterRespawn(k_let_out_delay));
}

bool main_gui::LandShipOnDaySide(platform::object& planet) {
    spaceship* ship = cur_ship.get();
    const PlanetData* rec = planet_record(&planet);
    if (!ship || !rec) return false;
    const surface_finder ps = surface_finder::of(*rec);
    const surface_point day = ps.GetRandomPosOnPlanetDayTime(true, sun_direction(), m_rng);
    const surface_point at = ps.GetRandomPointAroundPos(day, 0.0f, 50.0f, m_rng);
    if (space_station* st = ship->GetCurStation()) st->ClearPath(*ship);
    ship->temp_station.reset();
    ship->owner().set_position_and_rotation(at.point, platform::from_to_rotation(platform::k_up, at.normal));
    ship->SetRotation(ship->owner().rotation());
    ship->SetInOrbit(true, planet);
    return true;
}

platform::routine main_gui::LetOutAfterRespawn(float delay) {
    // By now the ship has entered the station's region (or stands on the planet).
    co_await platform::wait_seconds{delay};
    spaceship* ship = cur_ship.get();
    if (!ship || GetCurPlayer()) co_return;
    const std::optional<ship_exit> exit = ship->ExitPoint();
    if (!exit) {
        platform::log_warning("respawn: nowhere to stand beside the ship; the player stays in it");
        co_return;
    }
    OutFromShip(exit->position, exit->rotation, exit->planet, exit->station, false);
    save_now(true);
}

void main_gui::draw_dead_screen() {
    const dead_screen* d = m_dead_screen.get();
    const dead_splash* sp = d && d->shown() ? d->splash() : nullptr;
    if (!sp) return;
    const localizator& t = *services.texts;
    // A cover from dark red above to near black below, taking every touch.
    const float a = std::clamp(sp->alpha, 0.0f, 1.0f);
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin("game/dead_screen/splash", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    const ImU32 top = IM_COL32(74, 6, 10, static_cast<int>(a * 240.0f));
    const ImU32 bottom = IM_COL32(6, 0, 2, static_cast<int>(a * 255.0f));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRectFullScreen();  // the window's own clip leaves its padding bare
    dl->AddRectFilledMultiColor(ImVec2(0, 0), size, top, top, bottom, bottom);
    dl->PopClipRect();
    ImGui::End();
    ImGui::PopStyleVar();

    skin::push_alpha(std::clamp(sp->text_alpha, 0.0f, 1.0f));
    if (skin::begin_panel("game/dead_screen/text", {0.5f, 0.45f}, {0.5f, 0.5f},
                          skin::panel_width(0.8f, 520.0f), skin::panel_style::clear)) {
        skin::centred(t.GetWorld(WorldLabel::suit_failure), skin::tone::warning, 2.2f);
        ImGui::Spacing();
        skin::centred(t.GetWorld(WorldLabel::respawn), skin::tone::dim, 1.1f);
    }
    skin::end_panel();
    skin::pop_alpha();
}
