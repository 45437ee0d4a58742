// The controller's side of the ship editor: it makes the editor, puts a
// ship-building terminal in every station, opens and closes the editor
// with the camera rig and the player's controls, and makes a flown design
// the current ship (rebuilt where the old one stood, in its region).
#include "game/main_gui.h"
#include "platform/ui.h"
#include "player/camera_mover.h"
#include "player/character.h"
#include "ship/ship_parts.h"
#include "ship/space_station.h"
#include "ship_editor/spaceshp_building.h"
#include "texts/localizator.h"
#include "universe/name_generator.h"

spaceshp_building* main_gui::ship_editor() const {
    spaceshp_building* e = m_ship_editor.get();
    if (e) e->inv = m_inventory.get();  // a new or loaded game makes a new inventory
    return e;
}

bool main_gui::ShipEditorOpen() const {
    const spaceshp_building* e = m_ship_editor.get();
    return e && e->IsOpen();
}

void main_gui::StartUpShipEditor() {
    auto& e = owner_scene().create("spaceshp_building").add<spaceshp_building>();
    e.parts = services.ships ? services.ships : &shipped_ship_data();
    e.shaders = services.shaders;
    e.saves = this;
    e.alerts = this;
    e.sounds = this;
    e.input = services.input;
    e.over_ui = [](int finger) { return platform::ui::initialized() && platform::ui::is_over_ui(finger); };
    e.gen_name = [] { return name_generator::GenSystemName(0); };
    e.part_name = [this](ShipBlockType t) {
        const SpaceshipPartText* p = services.texts ? services.texts->GetShipBlockText(t) : nullptr;
        return p ? p->block_name : std::string(save_enum_name(t));
    };
    e.on_close = [this] { CloseSpaceshipBuilding(); };
    e.on_fly = [this](const std::shared_ptr<SpaceshipData>& d) { LoadSpaceship(d, ShipState::stay); };
    e.cur_ship_data = [this]() -> const SpaceshipData* {
        const spaceship* s = cur_ship.get();
        return s ? s->ship_data.get() : nullptr;
    };
    m_ship_editor = &e;
}

// Every station of the system gets its terminal at its "ship_terminal" spot.
void main_gui::HookShipTerminals() {
    platform::scene& s = owner_scene();
    for (space_station* st : s.find_all<space_station>(true)) {
        platform::object* spot = st->owner().find("objs/ship_terminal");
        if (!spot) continue;
        ship_build_terminal* t = spot->get_in_children<ship_build_terminal>(true);
        if (!t)
            t = &CreateShipBuildTerminal(s, *spot, platform::vec3(0.0f), platform::identity_rotation(),
                                         {0.0f, 0.0f, 12.0f}, services.shaders);
        t->on_use = [this](ship_build_terminal& term) { OpenSpaceshipBuilding(term); };
    }
}

void main_gui::OpenSpaceshipBuilding(ship_build_terminal& t) {
    spaceshp_building* e = ship_editor();
    if (!e || !GetCurPlayer()) return;
    PlaySound(SoundType::button_click);
    set_active("game/player_controls", false);
    e->px_per_mm = platform::ui::display_dpi() / 25.4f;
    // The editor's panel takes the lower part of an upright screen and the
    // right-hand part of a sideways one: the camera keeps the ship in the rest.
    if (ship_build_cam* cam = t.owner().get_in_children<ship_build_cam>(true)) {
        const platform::vec2 screen = platform::ui::screen_size();
        const bool portrait = screen.x < screen.y;
        cam->distance = portrait ? 34.0f : 22.0f;
        cam->aim_drop = portrait ? 8.0f : 0.0f;
        cam->aim_side = portrait ? 0.0f : 14.0f;
    }
    camera_mover* rig = m_camera_rig.get() ? m_camera_rig->get<camera_mover>() : nullptr;
    e->OpenBuilder(t, rig, m_camera_rig.get() ? m_camera_rig->get<platform::camera>() : nullptr);
}

void main_gui::CloseSpaceshipBuilding() {
    if (character* c = GetCurPlayer()) {
        if (camera_mover* rig = m_camera_rig.get() ? m_camera_rig->get<camera_mover>() : nullptr) {
            rig->SetTarget(c->camera_target(), true, false);
            rig->Snap();
        }
    }
    set_active("game/player_controls", true);
    PlaySound(SoundType::button_click);
    SaveGameData();
}
