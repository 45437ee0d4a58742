// The controller's ship recall: on foot the call button shows a ghost of
// the ship where the camera aims on the ship's planet, green where it may
// come down and red where it may not; confirming lands the ship there.
#include <imgui.h>

#include <algorithm>
#include <string_view>

#include "game/main_gui.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/ui_skin.h"
#include "player/player_controls.h"
#include "player/player_session.h"
#include "ship/call_ship_cube.h"
#include "ship/ship_recall.h"
#include "texts/localizator.h"

namespace skin = platform::skin;

namespace {

constexpr const char* k_game_panel = "game/player_controls/control_panel/game";
constexpr const char* k_call_panel = "game/player_controls/control_panel/call_ship";

bool shown(const platform::object* o) {
    return o && o->active_in_hierarchy();
}

}  // namespace

void main_gui::StartUpRecall() {
    if (platform::object* cp = panel("game/player_controls/control_panel");
        cp && !cp->find_child("call_ship"))
        owner_scene().create("call_ship", cp).set_active(false);
    if (const platform::shader* ghost =
            services.shaders ? services.shaders->find("Velmora/CallShipGhost") : nullptr)
        call_ship_material = std::make_unique<platform::material>(*ghost);
    else if (services.shaders)
        platform::log_error("recall: no shader 'Velmora/CallShipGhost'; the ghost draws nothing");
}

void main_gui::StartCallShip() {
    spaceship* ship = cur_ship.get();
    if (!ship || !GetCurPlayer() || state != MainState::wait) return;
    PlaySound(SoundType::button_click);
    // Docked (or a ship that lost its region in a rebuild) there is no
    // ground to place the ghost on.
    if (!ship->GetCurPlanet()) {
        SetAlert(AlertType::cant_call_ship);
        return;
    }
    set_active(k_game_panel, false);
    set_active(k_call_panel, true);
    state = MainState::call_ship;
    call_ship_temp = &MakeCallShipGhost(owner_scene(), *ship, call_ship_material.get());
    CallShipLoop();
}

void main_gui::CallShipLoop() {
    spaceship* ship = cur_ship.get();
    call_ship_cube* ghost = call_ship_temp.get();
    const platform::object* rig = m_camera_rig.get();
    const std::unique_ptr<flight_planet> planet = ship ? ship->probe() : nullptr;
    if (!ghost || !rig || !planet) {
        // The ship left its planet (a warp, a rebuild) or the ghost is gone.
        CancelCallShip();
        return;
    }
    std::optional<surface_hit> hit;
    if (platform::physics_world* w = platform::physics_world::of(owner_scene()))
        if (const auto h = w->raycast(rig->position(), rig->forward(), k_call_ship_ray_length, all_layers,
                                      platform::trigger_policy::ignore))
            hit = surface_hit{h->point, h->normal};
    const call_ship_place at =
        PlaceCallShipGhost(*planet, hit, rig->position() + rig->forward() * k_call_ship_ahead);
    ghost->SetInWater(at.underwater);
    ghost->owner().set_position_and_rotation(at.position, at.rotation);
}

void main_gui::TryCallShip() {
    spaceship* ship = cur_ship.get();
    const call_ship_cube* ghost = call_ship_temp.get();
    if (!ship || !ghost || !ghost->CanCall()) return;
    platform::object& o = ship->owner();
    const platform::vec3 was_at = o.position();
    const platform::quat was_turned = o.rotation();
    const platform::object& g = ghost->owner();
    o.set_position_and_rotation(g.position() + g.up() * (ship->flight.landing_max_dist * 0.5f), g.rotation());
    ship->SetRotation(g.rotation());
    ship->flight.body = {o.position(), o.rotation()};
    if (!ship->StartLanding(true)) {
        // No ground within reach under the ghost after all: the ship stays
        // where it stood, and the ghost stays up for another spot.
        o.set_position_and_rotation(was_at, was_turned);
        ship->SetRotation(was_turned);
        ship->flight.body = {was_at, was_turned};
        SetAlert(AlertType::cant_call_ship);
        return;
    }
    CancelCallShip();
}

void main_gui::CancelCallShip() {
    set_active(k_game_panel, true);
    set_active(k_call_panel, false);
    state = MainState::wait;
    if (call_ship_cube* ghost = call_ship_temp.get()) owner_scene().destroy(ghost->owner());
    call_ship_temp.reset();
    PlaySound(SoundType::button_click);
}

// The call button, or while the ghost is up, confirm and cancel: inside the
// bottom panel of the on-foot HUD held sideways; held upright, where the
// left column has no room left, in a panel of their own above the
// right-hand touch buttons.
void main_gui::draw_call_ship_buttons() {
    namespace ui = platform::ui;
    const platform::vec2 screen = ui::screen_size();
    const player_session* ps = m_session.get();
    if (screen.x >= screen.y || !ps || !ps->controls()) {
        draw_call_ship_controls();
        return;
    }
    const float band = ui::band_height(), room_h = std::max(screen.y - band, 1.0f);
    const float bottom = ps->controls()->run.region.min.y - 12.0f * ui::scale();
    if (skin::begin_panel("game/player_controls/control_panel", {0.98f, (bottom - band) / room_h},
                          {1.0f, 1.0f}, skin::panel_width(0.45f, 340.0f), skin::panel_style::clear))
        draw_call_ship_controls();
    skin::end_panel();
}

void main_gui::draw_call_ship_controls() {
    const localizator& t = *services.texts;
    if (shown(panel(k_game_panel))) {
        if (skin::button("game/player_controls/control_panel/game/call_ship",
                         t.GetWorld(WorldLabel::call_ship)))
            StartCallShip();
        return;
    }
    if (!shown(panel(k_call_panel))) return;
    // Side by side where both labels fit, else one above the other.
    const std::string_view confirm = t.GetWorld(WorldLabel::call_ship_here);
    const std::string_view cancel = t.GetWorld(WorldLabel::cancel);
    const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
    const bool in_a_row = std::max(text_button_width(confirm), text_button_width(cancel)) <= half;
    const float w = in_a_row ? half : 0.0f;
    const call_ship_cube* ghost = call_ship_temp.get();
    const bool can = ghost && ghost->CanCall();
    if (skin::button("game/player_controls/control_panel/call_ship/confirm", confirm, w,
                     can ? skin::tone::accent : skin::tone::dim))
        TryCallShip();
    if (in_a_row) ImGui::SameLine();
    if (skin::button("game/player_controls/control_panel/call_ship/cancel", cancel, w)) CancelCallShip();
}
