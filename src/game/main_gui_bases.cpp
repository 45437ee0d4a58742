// The controller's side of bases: it starts the base editor, checks where
// a new base may stand, switches the character into its building state and
// back, forwards the action button, shows the building buttons and opens
// the building tree with the block templates' prices.
#include <imgui.h>

#include <algorithm>

#include "bases/base_building.h"
#include "bases/base_object.h"
#include "bases/base_rules.h"
#include "game/main_gui.h"
#include "items/item_screens.h"
#include "online/database.h"
#include "online/generate_id.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/ui_skin.h"
#include "player/character.h"
#include "player/player_controls.h"
#include "player/player_session.h"
#include "quests/task_manager.h"
#include "texts/localizator.h"

namespace skin = platform::skin;

namespace {

// The building panel has two sub-panels. OpenDeleting and CloseDeleting swap them, and
// draw_building_controls picks its set of buttons by which one is shown.
constexpr const char* k_build_panel = "game/player_controls/control_panel/building/build";
constexpr const char* k_delete_panel = "game/player_controls/control_panel/building/deleting";
constexpr float k_hold_to_turn = 0.3f;  // seconds a turn button is held before it turns freely

// The parents must be active too: the build sub-panel starts out active inside an inactive parent
// and still counts as hidden. A null object is hidden as well.
bool shown(const platform::object* o) {
    return o && o->active_in_hierarchy();
}

// The active flag applies only to an object created here. One that already exists under the parent
// keeps its own state, so the flag is a starting value and not a reset.
platform::object& child(platform::scene& s, platform::object& parent, const char* name, bool active) {
    platform::object* o = parent.find_child(name);
    if (!o) {
        o = &s.create(name, &parent);
        o->set_active(active);
    }
    return *o;
}

}  // namespace

// Reach the editor through this method rather than through m_bases, because each call hands it the
// current inventory. A held pointer would keep the inventory of the time it was fetched. The
// result is null until StartUpBases has made the editor.
base_building* main_gui::bases() const {
    base_building* b = m_bases.get();
    if (b) b->inv = m_inventory.get();  // a new or loaded game makes a new inventory
    return b;
}

// Creates the panel objects that the set_active calls below address by path, then the editor, and
// ties the two together with callbacks. The panels are made even when there is no block data.
void main_gui::StartUpBases() {
    platform::scene& s = owner_scene();
    if (platform::object* pc = panel("game/player_controls")) {
        platform::object& cp = child(s, *pc, "control_panel", true);
        child(s, cp, "game", true);
        platform::object& building = child(s, cp, "building", false);
        child(s, building, "build", true);
        child(s, building, "deleting", false);
    }
    if (platform::object* game = panel("game")) child(s, *game, "base_point", true);
    // Without block data no editor exists, so bases() stays null and the methods below skip their
    // building work. This is also why they may dereference services.base_blocks once bases() has
    // returned an editor.
    if (!services.base_blocks) return;
    auto& editor = s.create("base_building").add<base_building>();
    editor.data = services.base_blocks;
    editor.saves = this;
    editor.alerts = this;
    editor.sounds = this;
    editor.texts = services.texts;
    editor.shaders = services.shaders;
    editor.generate_id = [](int n) { return online::GenerateID(n); };
    // The sharing, reporting and block fetching callbacks are set only when there is a database;
    // otherwise the editor keeps whatever it had in them.
    if (online::database* db = m_database.get()) {
        editor.share_base = [db](const BaseData& b) {
            // False tells the editor that the base was not passed on, because the database is not
            // ready yet.
            if (!db->initialised()) return false;
            db->ShareBase(b);
            return true;
        };
        editor.unshare_base = [db](const BaseData& b) { db->RemoveBase(b); };
        editor.report_base = [this, db](const BaseData& b) {
            // A shared base's record carries no system; the report names the one it stands in.
            if (!game_save || !b.base_info) return;
            BaseData report;
            // BaseData holds its info through a shared pointer, so the info is copied first.
            // Writing the system seed into the original would change the base the editor is still
            // using.
            report.base_info = std::make_shared<BaseInfo>(*b.base_info);
            report.base_info->system_seed = game_save->cur_system_seed;
            db->ReportBase(report);
        };
        editor.fetch_blocks = [this](const BaseInfo& info) {
            const std::string id = info.base_id.value_or("");
            // The editor may ask for the same base repeatedly. An id already in m_blocks_pending
            // has a request under way, so a second one is not sent.
            if (!m_database || !game_save ||
                std::ranges::find(m_blocks_pending, id) != m_blocks_pending.end())
                return;
            m_blocks_pending.push_back(id);
            m_database->LoadBase(id, game_save->cur_system_seed);
        };
    }
    editor.on_base_founded = [this] {
        if (base_building* b = bases(); b && b->GetCurBase())
            CreateTracker(TrackerType::base_tracker, b->GetCurBase()->owner());
        if (task_manager* t = tasks()) t->PlayerBuildBase();
    };
    editor.on_enter_base = [this](const std::string& name) {
        ShowPlaceInfo(PlaceInfoType::player_base, name, AtmosphereType::none, "");
    };
    editor.on_close_building = [this] { CloseBuilding(); };
    // Counterpart of the limit message in OpenBaseBuilding, which hides the player controls; this
    // brings them back.
    editor.on_controls_back = [this] { BaseBuildingMaxCountClose(); };
    editor.Init(m_camera_rig.get());
    m_bases = &editor;
    if (player_session* ps = m_session.get()) ps->on_build_shoot = [this](bool b) { ShootButtonPress(b); };
}

// Decides whether building may start and ends in CreateBaseAllow, either directly or later when
// the database answers. The early returns come before the waiting shade is shown, since only
// CreateBaseAllow takes it off.
void main_gui::OpenBaseBuilding() {
    base_building* b = bases();
    if (!b || !game_save) return;
    PlaySound(SoundType::button_click);
    // At the limit the editor shows its message and the controls stay hidden until
    // on_controls_back runs. Whether the player has a current base is passed along with the limit.
    if (MaxBasesReached(*game_save, b->GetCurBase() != nullptr, services.base_blocks->max_bases)) {
        b->MaxBuildingCountIncease(services.base_blocks->max_bases);
        set_active("game/player_controls", false);
        return;
    }
    character* c = GetCurPlayer();
    const PlanetData* planet = b->ViewerPlanet();
    const platform::object* body = planet ? planet->planet_obj.get() : nullptr;
    if (!c || !c->cur_planet || !body) {
        SetAlert(AlertType::cant_build_base);
        return;
    }
    b->cam_trs = m_camera_rig;
    b->ShowWaitLocationShade(true);
    // The place is tested where the base would be founded, not at the camera.
    const platform::vec3 p = b->FoundingPoint() - body->position();
    // The local check refuses at once; the store's check (every shared base
    // counts there) answers later through CreateBaseAllow. Within range of
    // an own base nothing is founded, that base is edited: the store would
    // find the base's own shared copy and lock its owner out of it.
    const BaseInfo* editing = b->GetCurBase() ? b->GetCurBase()->info() : nullptr;
    // A missing user id is compared as an empty string. The result only skips the database query;
    // the local position check below still applies to an own base.
    const bool own_base = editing && IsOwnBase(*editing, game_save->user_id.value_or(""));
    if (!b->CheckNewBasePos(p, planet->seed))
        CreateBaseAllow(false);
    else if (m_database && !own_base)
        m_database->CheckBuildNewBase(game_save->cur_system_seed, planet->seed, p);
    else
        CreateBaseAllow(true);
}

// Takes the verdict on the place, whichever check gave it. The shade goes first, so both outcomes
// clear it.
void main_gui::CreateBaseAllow(bool allowed) {
    base_building* b = bases();
    if (!b) return;
    b->ShowWaitLocationShade(false);
    if (allowed) {
        StartBuildingBase();
    } else {
        SetAlert(AlertType::place_is_busy);
        CloseBuilding();
    }
}

// Puts the character, the panels and the editor into building mode together; CloseBuilding undoes
// this.
void main_gui::StartBuildingBase() {
    base_building* b = bases();
    character* c = GetCurPlayer();
    if (!b || !c) return;
    c->SetState(CharacterState::building);
    set_active("game/player_controls/control_panel/game", false);
    set_active("game/player_controls/control_panel/building", true);
    // CloseBuilding leaves the sub-panels as they were, so a session ended from the deleting view
    // would otherwise reopen there.
    set_active(k_build_panel, true);
    set_active(k_delete_panel, false);
    b->character = &c->owner();
    b->StartBuilding(m_camera_rig.get());
}

// Also runs after a refused place, when StartBuildingBase was not called. The character then goes
// to the crafting state, not to the one it had before.
void main_gui::CloseBuilding() {
    if (base_building* b = bases()) b->CloseAll();
    if (character* c = GetCurPlayer()) c->SetState(CharacterState::crafting);
    set_active("game/player_controls/control_panel/building", false);
    set_active("game/player_controls/control_panel/game", true);
}

void main_gui::OpenDeleting() {
    PlaySound(SoundType::button_click);
    if (base_building* b = bases()) b->OpenDeleting();
    set_active(k_build_panel, false);
    set_active(k_delete_panel, true);
}

void main_gui::CloseDeleting() {
    PlaySound(SoundType::button_click);
    if (base_building* b = bases()) b->CloseDeleting();
    set_active(k_delete_panel, false);
    set_active(k_build_panel, true);
}

void main_gui::BaseBuildingMaxCountClose() {
    set_active("game/player_controls", true);
}

void main_gui::ShootButtonPress(bool down) {
    if (base_building* b = bases()) b->ShootButtonPress(down);
}

// Offers each block template with its cost. The pick arrives later, so the callback asks bases()
// again instead of keeping the pointer from now.
void main_gui::OpenBuildingTree() {
    base_building* b = bases();
    if (!world_built || m_map_open || !b || !ensure_item_screens()) return;
    std::vector<base_block_offer> offers;
    for (const base_block_template& t : services.base_blocks->blocks)
        offers.push_back({t.block_type, t.cost});
    m_item_screens->OpenBuildingTree(offers, [this](BaseBlockType t) {
        if (base_building* e = bases()) e->AddBaseBlockBlueprint(t, false);
    });
}

// False as well while a parent is hidden, for example when the limit message has switched off the
// player controls.
bool main_gui::BuildingOpen() const {
    const platform::object* p = panel("game/player_controls/control_panel/building");
    return p && p->active_in_hierarchy();
}

// Inside the bottom panel of the on-foot HUD: the build button.
void main_gui::draw_building_buttons(float width) {
    if (!bases() || !shown(panel("game/player_controls/control_panel/game"))) return;
    if (skin::button("game/player_controls/control_panel/game/build",
                     services.texts->GetWorld(WorldLabel::build), width))
        OpenBaseBuilding();
}

// While building: the chosen block's panel and its buttons (placing,
// turning, deleting, the block chooser, done), where they hide nothing of
// the aim: at the bottom of the left column held sideways, above the
// right-hand touch buttons held upright (the left column holds the screen
// buttons then).
void main_gui::draw_building_panel() {
    namespace ui = platform::ui;
    base_building* b = bases();
    if (!b) return;
    const platform::vec2 screen = ui::screen_size();
    platform::vec2 anchor(0.02f, 0.96f), pivot(0.0f, 1.0f);
    const bool portrait = screen.x < screen.y;
    if (portrait) {
        // The anchor is a fraction of the height below the top band, so the band is subtracted
        // from both parts. With a screen 2000 high, a band of 100 and bottom at 1400, it is 1300 /
        // 1900, about 0.68. The floor of 1 keeps the division valid.
        const float band = ui::band_height(), room_h = std::max(screen.y - band, 1.0f);
        float bottom = screen.y * 0.7f;
        // With controls present the panel ends just above the run button; the 70 percent line is
        // the fallback.
        if (const player_session* ps = m_session.get(); ps && ps->controls())
            bottom = ps->controls()->run.region.min.y - 12.0f * ui::scale();
        anchor = {0.98f, (bottom - band) / room_h};
        pivot = {1.0f, 1.0f};
    }
    if (skin::begin_panel("game/player_controls/control_panel/building", anchor, pivot,
                          skin::panel_width(portrait ? 0.45f : 0.5f, 340.0f), skin::panel_style::clear))
        draw_building_controls(b, *services.texts);
    skin::end_panel();
}

void main_gui::draw_building_controls(base_building* b, const localizator& t) {
    // Two buttons and the gap between them fill a row: 340 wide with a gap of 8 gives 166 each.
    const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
    if (shown(panel(k_delete_panel))) {
        if (skin::button("game/player_controls/control_panel/building/deleting/delete",
                         t.GetWorld(WorldLabel::delete_part), half, skin::tone::warning)) {
            // A press and a release in one frame make one complete action, through the same editor
            // call the touch action button uses.
            b->ShootButtonPress(true);
            b->ShootButtonPress(false);
        }
        ImGui::SameLine();
        if (skin::button("game/player_controls/control_panel/building/deleting/back",
                         t.GetWorld(WorldLabel::back), half))
            CloseDeleting();
        return;
    }
    // The panel can be up while the editor is in another state; the block buttons are drawn only
    // in the build state.
    if (!shown(panel(k_build_panel)) || b->state != BaseBuiderState::build) return;
    b->DrawBlockPanel();
    if (skin::button("game/player_controls/control_panel/building/build/place",
                     t.GetWorld(WorldLabel::place_part), half, skin::tone::accent)) {
        b->ShootButtonPress(true);
        b->ShootButtonPress(false);
    }
    ImGui::SameLine();
    if (skin::button("game/player_controls/control_panel/building/build/close",
                     t.GetWorld(WorldLabel::exit_editor), half))
        CloseBuilding();
    // A tap turns by 90 degrees; holding turns freely for as long as it is held.
    int held = 0;
    const auto turn = [&](const char* path, WorldLabel label, int dir) {
        const bool clicked = skin::button(path, t.GetWorld(label), half);
        // The button reports its click on release, also after a long hold. Held for 0.5 seconds,
        // it turns freely from 0.3 on; on release hold_turned is still set from the frame before,
        // so no extra 90 degrees are added.
        if (ImGui::IsItemActive() && ImGui::GetIO().MouseDownDuration[0] > k_hold_to_turn) held = dir;
        if (clicked && !b->hold_turned) b->RotateToNinety(dir);
    };
    turn("game/player_controls/control_panel/building/build/rotate_left", WorldLabel::turn_left, -1);
    ImGui::SameLine();
    turn("game/player_controls/control_panel/building/build/rotate_right", WorldLabel::turn_right, 1);
    // This must come after both turn calls. Clearing the flag before them would let the release of
    // a long hold count as a tap.
    if (held)
        b->hold_turned = true;
    else if (!ImGui::IsMouseDown(0))
        b->hold_turned = false;
    // Sent each time these buttons are drawn, so letting go passes 0 and ends the free turning.
    b->SetRotation(held);
    if (skin::button("game/player_controls/control_panel/building/build/deleting",
                     t.GetWorld(WorldLabel::delete_part), half))
        OpenDeleting();
    ImGui::SameLine();
    if (skin::button("game/player_controls/control_panel/building/build/blocks",
                     t.GetWorld(WorldLabel::blocks), half))
        b->CloseBlockBuilding();
}
