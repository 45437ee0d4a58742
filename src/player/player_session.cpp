/*
 * Runs play on foot: it builds the controls, spawns and removes the character, and turns what the
 * character, tool, scanner and scan report into the `hud` record. Init comes first, since it
 * creates the controls and registers the template SpawnCharacter needs. Input flows from the
 * controls' handlers to the character, and events flow back into `hud`, which on_update ages and
 * clears of vanished targets. Draw only reads that record, so game events never draw anything
 * themselves.
 */
#include "player/player_session.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "items/inventory.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "player/astronaut.h"
#include "player/camera_mover.h"
#include "player/character.h"
#include "player/planet_ground.h"
#include "player/player_controls.h"
#include "player/player_input.h"
#include "player/suit_rules.h"
#include "player/tool.h"
#include "terrain/planet_body.h"
#include "texts/localizator.h"
#include "texts/world_labels.h"
#include "universe/mineral_objects.h"
#include "universe/planet_records.h"
#include "universe/resource_objects.h"
#include "universe/system_data.h"

using platform::vec2;
using platform::vec3;

player_session::player_session() = default;
player_session::~player_session() = default;

// A second call does nothing. `input`, `shaders` and `audio` are read here, so they must be set
// beforehand; without shaders no character template is registered and SpawnCharacter fails unless
// the scene already has one.
void player_session::Init() {
    if (m_controls) return;
    // The controls exist before any character, so they update before it.
    platform::object& c = owner_scene().create("player_controls", &owner());
    auto& pc = c.add<player_controls>();
    pc.input = input;
    pc.on_shoot = [this](bool b) { b ? PlayerShoot() : PlayerShootEnd(); };
    pc.on_interact = [this] { InteractWithInteractable(); };
    pc.on_scan = [this] { ScanForObjects(); };
    // Inactive until SpawnCharacter has connected a character's input.
    c.set_active(false);
    m_controls = &pc;
    label_controls();
    if (shaders) {
        m_assets = make_player_assets(*shaders, audio);
        register_player_templates(owner_scene(), *m_assets);
    }
}

// The touch buttons' words follow the language, which Settings may change any time.
void player_session::label_controls() {
    // Called every frame, so each word is compared first and a label is rebuilt only when its text
    // differs.
    player_controls* pc = m_controls.get();
    if (!texts || !pc) return;
    const auto set = [](std::string& label, std::string_view word) {
        if (label != word) label = std::string(word);
    };
    set(pc->jump.label, texts->GetWorld(WorldLabel::jump));
    set(pc->run.label, texts->GetWorld(WorldLabel::run));
    set(pc->shoot.label, texts->GetWorld(WorldLabel::shoot));
    set(pc->interact.label, texts->GetWorld(WorldLabel::interact));
    set(pc->scan.label, texts->GetWorld(WorldLabel::scan));
}

// The character may hang under another parent given to SpawnCharacter, so it is removed
// explicitly; its `events` points at this session.
void player_session::on_destroy() {
    RemoveCharacter();
}

// Replaces any current character. The old one is removed before the template check, so a null
// return leaves the player with no character at all. `ground` may be null, which hides the health
// bars.
character* player_session::SpawnCharacter(const vec3& p, const platform::quat& rot, planet_ground* ground,
                                          platform::object* parent) {
    RemoveCharacter();
    if (!owner_scene().has_template(k_character_template)) {
        platform::log_error("player_session: no character template (no shaders given)");
        return nullptr;
    }
    platform::object& o = owner_scene().instantiate(k_character_template, parent);
    o.set_position_and_rotation(p, rot);
    character* c = o.get<character>();
    c->saves = saves;
    c->inv = inv;
    c->sounds = sounds;
    c->events = this;
    c->cam = rig;
    if (camera_mover* r = rig.get()) {
        r->SetTarget(c->camera_target(), true, false);
        // The rig outlives characters, so the look target is made once and found again on later
        // spawns.
        if (!r->owner().find_child("look_target")) {
            platform::object& look = owner_scene().create("look_target", &r->owner());
            look.set_local_position({0.0f, 0.0f, 20.0f});
        }
    }
    c->SetCurPlanet(ground);
    m_ground = ground;
    // With no inventory, or no tool section in it, the tool is still set up, just with an empty
    // list of techs.
    const InventoryData* tools = inv ? inv->GetInventory(InventoryType::tool) : nullptr;
    c->SetCurTool(tool_template, tools ? tools->techs : std::vector<std::shared_ptr<Item>>{});
    if (tool* t = c->cur_tool.get())
        t->HitDestructable.push_back([this](const Health* h) { HitDestryctable(h); });
    if (interactable_scaner* s = c->scaner())
        s->InteractableFind.push_back([this](Iinteractable* ii) { PlayerFindInteractable(ii); });
    if (player_controls* pc = m_controls.get()) {
        // The input sources are handed over before the controls become active, so their first
        // update already writes into the new character.
        pc->SetController(*c->input());
        pc->SetCameraInput(*c->camera_input());
        pc->owner().set_active(true);
    }
    InitHealthBar(ground);
    if (camera_mover* r = rig.get()) r->Snap();  // no frame drawn from where the rig was
    // Set last: until here PlayerShoot, Draw and frame_character behave as if there were no
    // character.
    m_character = c;
    return c;
}

// Harmless when there is no character, which SpawnCharacter and on_destroy rely on. The controls
// are switched off before the character they write into is destroyed, and the handle is reset at
// once so nothing here depends on when the scene frees the object. The panels about things it had
// found are cleared so the next character does not start with them.
void player_session::RemoveCharacter() {
    if (player_controls* pc = m_controls.get()) pc->owner().set_active(false);
    if (character* c = m_character.get()) owner_scene().destroy(c->owner());
    m_character.reset();
    hud.mineral_name_shown = hud.himical_shown = hud.radiation_shown = false;
    hud.interact_shown = false;
    hud.temp_interactable_obj.reset();
    hud.follower_shown = false;
}

void player_session::HookPlanet(planet& p) {
    // The hooks are stored in the planet and may be called after this session is gone, so they
    // hold it weakly and then place nothing and do no damage.
    platform::weak<player_session> self(this);
    p.hooks.make_resource = [self](const PlanetResourceObject& r,
                                   platform::object& parent) -> platform::object* {
        player_session* s = self.get();
        if (!s) return nullptr;
        // Raw deposits become a group of separate minerals built from a generator template; every
        // other kind is a single resource object. A null return tells the planet that nothing was
        // placed.
        if (r.res_type == ResourseObjectType::raw) {
            const mineral_template* t =
                s->generator ? GetMineralByType(*s->generator, r.raw_material) : nullptr;
            if (!t) {
                // Skipped, said once per kind: the planet asks again every tenth of a second.
                if (std::find(s->m_missing_minerals.begin(), s->m_missing_minerals.end(), r.raw_material) ==
                    s->m_missing_minerals.end()) {
                    // Remembered for the life of the session, so a second planet lacking the same
                    // template logs nothing new.
                    s->m_missing_minerals.push_back(r.raw_material);
                    platform::log_error(platform::cat("no mineral template for raw material '",
                                                      save_enum_name(r.raw_material), "'; none is placed"));
                }
                return nullptr;
            }
            platform::object& group =
                make_mineral_group(parent, *t, r.count, s->inv, s->catalogue, s->shaders);
            // A mined-out deposit leaves the planet's list, or it would grow back.
            for (mineral* m : group.get_all_in_children<mineral>(true)) {
                // Every rock carries this handler, but only the last one to break removes the
                // deposit. In a group of three, the first two breaks find a living neighbour and
                // return, and the third erases the entry. The breaking rock is skipped by address,
                // so the test does not depend on whether its own `dead` flag is set yet.
                m->on_broken.push_back([](mineral& gone) {
                    platform::object* g = gone.owner().parent();
                    if (!g) return;
                    for (const mineral* other : g->get_all_in_children<mineral>(true))
                        if (other != &gone && !other->dead) return;  // rocks are left
                    if (planet* body = g->get_in_parent<planet>()) {
                        auto& list = body->planet_mineral_objs;
                        // Entries are matched by the group object they hold, so another deposit of
                        // the same material stays in the list.
                        list.erase(
                            std::remove_if(list.begin(), list.end(),
                                           [&](const PlanetResourceObject& o) { return o.obj.get() == g; }),
                            list.end());
                    }
                });
            }
            return &group;
        }
        return &make_resource_object(parent, r.res_type, r.raw_material, r.count, s->inv, s->money,
                                     s->catalogue, s->shaders)
                    .owner();
    };
    // Damage is dropped while there is no character; the third argument is not used.
    p.hooks.add_damage = [self](float amount, AtmosphereType type, bool) {
        if (player_session* s = self.get())
            if (character* c = s->cur_player()) c->AddDamage(amount, type);
    };
}

// --- interaction -------------------------------------------------------------------------

void player_session::PlayerFindInteractable(Iinteractable* ii) {
    // Minerals fill the name panel and return early. Anything else usable is remembered for the
    // interact button, and null means nothing is in front, which clears both.
    if (auto* m = dynamic_cast<mineral*>(ii)) {
        // The same mineral again changes nothing; another one takes the panel.
        if (hud.mineral_name_shown && hud.mineral_shown_for.get() == m) return;
        hud.mineral_name_shown = true;
        hud.mineral_shown_for = m;
        const RawMaterialTexts* t = texts ? texts->GetRawMaterialTexts(m->raw_material) : nullptr;
        // Without texts the name used in saves is shown; Draw looks the translated name up again
        // while the mineral exists.
        hud.mineral_name = t ? t->item_name : std::string(save_enum_name(m->raw_material));
        // A warning needs both a hazardous mineral and a missing suit module. With no inventory
        // suit_module returns null, so the warning shows.
        hud.himical_shown = m->is_himical && !suit_module(PlayerTechType::himical_module);
        hud.radiation_shown = m->is_radiation && !suit_module(PlayerTechType::radiation_module);
        return;  // minerals are worked with the tool, not used
    }
    if (!ii && hud.mineral_name_shown)
        hud.mineral_name_shown = hud.himical_shown = hud.radiation_shown = false;
    hud.temp_interactable_obj.reset();
    if (ii) {
        // The interface is not itself a component, so the object is cast across to one whose
        // lifetime can be watched, and the interface pointer is stored beside it. If the cast
        // fails the handle stays empty, and on_update keeps the button hidden.
        if (auto* c = dynamic_cast<platform::component*>(ii)) hud.temp_interactable_obj = {c, ii, true};
    }
    hud.interact_shown = ii != nullptr;
}

void player_session::InteractWithInteractable() {
    // Null when the object has vanished since it was found. After Interact() the pointer is not
    // used again, because using a thing may destroy it.
    Iinteractable* ii = hud.temp_interactable_obj.get();
    if (!ii) return;
    ii->Interact();
    if (sounds) sounds->PlaySound(SoundType::button_click);
}

void player_session::PlayerShoot() {
    if (character* c = m_character.get()) c->Shoot(true);
}

void player_session::PlayerShootEnd() {
    if (character* c = m_character.get()) c->Shoot(false);
}

void player_session::HitDestryctable(const Health* h) {
    // Null means the tool no longer has a target, which hides the bar above it.
    if (!h) {
        hud.follower_shown = false;
        return;
    }
    hud.follower_shown = true;
    hud.follower_target = h->trs;
    hud.follower_fill = fill_fraction(float(h->cur_heath), float(h->all_health));
}

// Rebuilds the list for a planet. The health bar comes first and is always shown; the atmosphere
// bars are all added but start hidden.
void player_session::InitHealthBar(planet_ground* p) {
    hud.bars.clear();
    hud.health_root_shown = p != nullptr;
    if (!p) return;
    hud.bars.push_back({AtmosphereType::none, PlayerTechType::none, true, "", 0.0f});
    const PlanetData& rec = p->data();
    for (AtmosphereType a : {AtmosphereType::hot, AtmosphereType::cold, AtmosphereType::toxic,
                             AtmosphereType::radiation, AtmosphereType::electromagnetic}) {
        health_bar b;
        b.bar_type = a;
        for (const PlanetAtmosphereEffect& e : rec.atmosphere_effects) {
            // Both the effect and the planet's own atmosphere must be of this kind, so no more
            // than one atmosphere bar can show. A toxic planet with a toxic effect of 1.5 shows
            // the toxic bar with "1.50"; if several effects match, the last one's number stays.
            if (e.effect_type == a && rec.atmosphere_type == a) {
                b.shown = true;
                char txt[32];
                std::snprintf(txt, sizeof txt, "%.2f", double(e.effect));
                b.count = txt;
            }
        }
        hud.bars.push_back(b);
    }
    // Fills the bars now, so they are right even if drawn before the next update.
    update_bars();
}

PlayerTech* player_session::suit_module(PlayerTechType type) const {
    return inv ? inv->GetPlayerTech(type) : nullptr;
}

// Polled every frame rather than pushed by events, because health and module energy change
// elsewhere. Health is measured against 100, and without a save the bar is empty.
void player_session::update_bars() {
    for (health_bar& b : hud.bars) {
        if (b.bar_type == AtmosphereType::none) {
            const GameSave* save = saves ? saves->GetGameSave() : nullptr;
            b.fill = save ? fill_fraction(save->player_health, 100.0f) : 0.0f;
        } else {
            const PlayerTech* t = suit_module(b.tech_type);
            b.fill = t ? fill_fraction(t->energy, 100.0f) : 0.0f;
        }
    }
}

// --- scan ------------------------------------------------------------------------------------

void player_session::ScanForObjects() {
    // When the scan refuses, the markers of the previous one stay. Once it starts they are cleared
    // before the sphere exists, so old and new finds never mix.
    if (!scan.ScanForObjects()) return;
    ClearScanedObjects();
    camera_mover* r = rig.get();
    // Starts at the camera, else at the character, else at the world's origin.
    const vec3 at = r ? r->owner().position() : (m_character ? m_character->owner().position() : vec3(0.0f));
    platform::weak<player_session> self(this);
    make_scan_sphere(
        owner_scene(), at,
        [self](ScanedObject& found) {
            if (player_session* s = self.get()) s->FindScanObject(found);
        },
        shaders);
}

void player_session::ClearScanedObjects() {
    hud.scan_trackers.clear();
}

void player_session::FindScanObject(ScanedObject& s) {
    CreateScanTraker(s.owner(), scan_text_for(s, texts), s.ico_color);
}

// The target is held weakly, and the text passed in is what Draw shows if the object has no
// ScanedObject.
void player_session::CreateScanTraker(platform::object& t, std::string text, const platform::vec4& color) {
    hud.scan_trackers.push_back({&t, std::move(text), color});
}

// --- character events ------------------------------------------------------------------------

void player_session::CharacterRun(bool b, float e) {
    // Stopping does not hide the bar straight away. Let go at 60 and it stays, filled to 0.6,
    // until a call reports exactly 100 with `b` false; the comparison is exact, so 99.9 keeps it
    // on screen.
    if (b || e == 100.0f) hud.run_ind_shown = b;
    hud.run_ind = e / 100.0f;
}

void player_session::SetPlayerOxygen(bool b, float e) {
    // Same rule as the run bar: after leaving the water it remains until the oxygen is reported as
    // full.
    if (b || e == 100.0f) hud.oxygen_ind_shown = b;
    hud.oxygen_ind = e / 100.0f;
}

void player_session::PlayerGetHit() {
    // Half a second of flash, counted down in on_update. Draw multiplies it by 180, so the red
    // starts at an alpha of 90 and fades to 0; another hit restarts it instead of adding to it.
    hud.hit_flash = 0.5f;
    ++hud.hit_plays;
}

void player_session::PlayerLowHealth(bool low) {
    hud.overlay_alpha = low ? 1.0f : 0.0f;
}

void player_session::PlayerDead() {
    if (on_dead) on_dead();
}

void player_session::ShootButtonPress(bool down) {
    if (on_build_shoot) on_build_shoot(down);
}

void player_session::on_update(float dt) {
    label_controls();
    frame_character();
    // Advanced before its state is copied to the controls, so the scan button and reload ring show
    // this frame's value.
    scan.Update(dt);
    if (player_controls* pc = m_controls.get()) {
        pc->scan_ready = scan.interactable;
        pc->scan_reload = scan.fill();
        // Testing the handle as well hides the button in the same frame its object disappears,
        // ahead of the cleanup below.
        pc->interact_shown = hud.interact_shown && hud.temp_interactable_obj;
    }
    // Things found by the scan or the scanner that are gone since.
    if (hud.temp_interactable_obj.lost()) {
        hud.temp_interactable_obj.reset();
        hud.interact_shown = false;
    }
    std::erase_if(hud.scan_trackers, [](const scan_tracker& t) { return !t.target; });
    if (hud.follower_shown && !hud.follower_target) hud.follower_shown = false;
    hud.hit_flash = std::max(0.0f, hud.hit_flash - dt);
    update_bars();
}

// A phone held upright sees a narrow slice: the shoulder offset that keeps
// the character beside the crosshair on a wide screen would put it at the
// left edge, under the HUD's buttons. Wide screens keep the full offset, so
// their aim does not depend on the window's size.
void player_session::frame_character() {
    character* c = m_character.get();
    const platform::vec2 screen = platform::ui::screen_size();
    // The screen can have no size yet, and the height is divided by next.
    if (!c || screen.x <= 0.0f || screen.y <= 0.0f) return;
    const float aspect = screen.x / screen.y;
    // At 1920x1080 the offset is full; at 1080x1440 the aspect is 0.75 and so is the share; at
    // 1080x2400 it would be 0.45 but stops at 0.55, so the character never ends up fully centred
    // behind the crosshair.
    c->shoulder_offset =
        character::k_wide_shoulder_offset * (aspect >= 1.0f ? 1.0f : std::max(aspect, 0.55f));
}

// --- drawing ---------------------------------------------------------------------------------

namespace {

// `a` scales the colour's own alpha. Only alpha is clamped: red, green and blue must lie in 0..1,
// or they would spill into the neighbouring bits of the packed colour.
ImU32 col(const platform::vec4& c, float a = 1.0f) {
    return IM_COL32(int(c.r * 255), int(c.g * 255), int(c.b * 255),
                    int(std::clamp(c.a * a, 0.0f, 1.0f) * 255));
}

// The dark track is always drawn, the fill only above zero. A 140 wide bar at 0.25 is filled for
// 35; more than 1 stops at the right end.
void bar(ImDrawList* dl, vec2 at, vec2 size, float fill, ImU32 color) {
    dl->AddRectFilled({at.x, at.y}, {at.x + size.x, at.y + size.y}, IM_COL32(0, 0, 0, 140), size.y * 0.5f);
    if (fill > 0.0f)
        dl->AddRectFilled({at.x, at.y}, {at.x + size.x * std::clamp(fill, 0.0f, 1.0f), at.y + size.y}, color,
                          size.y * 0.5f);
}

}  // namespace

// Needs an open UI frame. `cam` may be null, in which case the parts pinned to the world are left
// out and the rest is still drawn.
void player_session::Draw(const platform::camera* cam) const {
    if (!platform::ui::initialized() || !m_character) return;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    ImDrawList* bg = ImGui::GetBackgroundDrawList();
    const float s = platform::ui::scale();
    const vec2 screen = platform::ui::screen_size();
    const glm::ivec2 isz(int(screen.x), int(screen.y));
    // Fails without a camera or for a point behind it, which would otherwise appear mirrored on
    // screen. The camera counts y from the bottom and ImGui from the top, so on a 1080 high screen
    // 300 becomes 780.
    auto project = [&](const platform::object& o, vec3 offset, vec2& out) {
        if (!cam) return false;
        const vec3 p = cam->world_to_screen_point(platform::dvec3(o.position() + offset), isz);
        if (p.z <= 0.0f) return false;
        out = {p.x, screen.y - p.y};
        return true;
    };

    // Health and atmosphere bars, top left under the banner band.
    const float band = platform::ui::band_height();
    if (hud.health_root_shown) {
        vec2 at(16.0f * s, band + 16.0f * s);
        for (const health_bar& b : hud.bars) {
            // Hidden bars are skipped before `at.y` advances, so they leave no gap.
            if (!b.shown) continue;
            const bool health = b.bar_type == AtmosphereType::none;
            const ImU32 c = health ? IM_COL32(90, 230, 120, 230) : IM_COL32(120, 200, 255, 230);
            std::string label =
                health ? "Health" : std::string(text_key<AtmosphereType>::names[size_t(b.bar_type)]);
            if (texts)
                label = std::string(health ? texts->GetWorld(WorldLabel::health)
                                           : texts->GetAtmosphereName(b.bar_type));
            if (!b.count.empty()) label += "  " + b.count;
            // The limit of 106 ends 4 short of the bar, which starts 110 from the label's left
            // edge.
            platform::ui::fits("player/bars", label, 106.0f * s);
            platform::ui::note_box("player/bars", at, {k_bars_right * s, at.y + 12.0f * s});
            dl->AddText({at.x, at.y - 3.0f * s}, IM_COL32(255, 255, 255, 230), label.c_str());
            platform::ui::note_text(label);
            bar(dl, {at.x + 110.0f * s, at.y}, {k_bars_right * s - at.x - 110.0f * s, 12.0f * s}, b.fill, c);
            at.y += 22.0f * s;
        }
    }
    // Run and oxygen indicators under the bars.
    vec2 ind(34.0f * s, band + 70.0f * s);
    // Two bar rows start 16 and 38 below the band and the second ends at 50, so 70 clears them.
    // Oxygen moves down by 16 only while the run bar is shown, and otherwise takes its place.
    if (hud.run_ind_shown) {
        bar(dl, ind, {140.0f * s, 8.0f * s}, hud.run_ind, IM_COL32(255, 200, 80, 230));
        ind.y += 16.0f * s;
    }
    if (hud.oxygen_ind_shown)
        bar(dl, ind, {140.0f * s, 8.0f * s}, hud.oxygen_ind, IM_COL32(120, 220, 255, 230));

    // Crosshair.
    const vec2 mid = screen * 0.5f;
    dl->AddCircle({mid.x, mid.y}, 6.0f * s, IM_COL32(255, 255, 255, 160), 20, 1.5f * s);
    platform::ui::note_box("player/crosshair", mid - vec2(6.0f * s), mid + vec2(6.0f * s));

    // The mineral in front: its name and warnings under the crosshair.
    if (hud.mineral_name_shown) {
        // Named as drawn: Settings may change the language while it is shown.
        std::string name = hud.mineral_name;
        // If the mineral is gone or has no text, the name stored when it was found is used.
        if (const auto* m = dynamic_cast<const mineral*>(hud.mineral_shown_for.get()); m && texts)
            if (const RawMaterialTexts* t = texts->GetRawMaterialTexts(m->raw_material)) name = t->item_name;
        platform::ui::note_text(name);
        const ImVec2 ts = ImGui::CalcTextSize(name.c_str());
        const vec2 p(mid.x - ts.x * 0.5f, mid.y + 24.0f * s);
        dl->AddRectFilled({p.x - 10 * s, p.y - 4 * s}, {p.x + ts.x + 10 * s, p.y + ts.y + 4 * s},
                          IM_COL32(0, 0, 0, 150), 6.0f * s);
        dl->AddText({p.x, p.y}, IM_COL32(255, 255, 255, 255), name.c_str());
        float y = p.y + ts.y + 8.0f * s;
        for (const auto& [on, atm] : {std::pair{hud.himical_shown, AtmosphereType::toxic},
                                      std::pair{hud.radiation_shown, AtmosphereType::radiation}}) {
            // `y` advances only for a warning that is drawn, so radiation alone sits directly
            // under the name.
            if (!on) continue;
            const std::string w = platform::cat(
                "! ", texts ? texts->GetAtmosphereName(atm) : text_key<AtmosphereType>::names[size_t(atm)]);
            platform::ui::note_text(w);
            dl->AddText({mid.x - ImGui::CalcTextSize(w.c_str()).x * 0.5f, y}, IM_COL32(255, 190, 60, 255),
                        w.c_str());
            y += ts.y + 2.0f * s;
        }
    }

    // The target's health above it.
    if (platform::object* t = hud.follower_target.get(); hud.follower_shown && t) {
        vec2 p;
        const character* c = m_character.get();
        // On a round planet world Y is rarely up, so the character's up axis is used to place the
        // bar.
        const vec3 up = c ? c->owner().up() : t->up();
        // Just above the top of what is drawn of it, wherever its origin sits.
        float top = 1.6f * t->lossy_scale().x;
        bool measured = false;
        for (const platform::mesh_renderer* r : t->get_all_in_children<platform::mesh_renderer>()) {
            if (!r->get_mesh()) continue;
            const platform::bounds& b = r->get_mesh()->get_bounds();
            // The corners of its box, the highest along the ground's up.
            for (int i = 0; i < 8; ++i) {
                // The three low bits of `i` pick the sides: 5 is binary 101, giving +x, -y, +z.
                // All eight are tried because on a turned object any of them may be the highest.
                const vec3 corner =
                    b.center + b.extents * vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
                const float h = glm::dot(r->owner().transform_point(corner) - t->position(), up);
                top = measured ? std::max(top, h) : h;
                measured = true;
            }
        }
        // A margin above the mesh: with the highest corner 2 above the origin, the bar sits at
        // 2.35.
        if (measured) top += 0.35f;
        if (project(*t, up * top, p))
            bar(dl, {p.x - 50.0f * s, p.y}, {100.0f * s, 10.0f * s}, hud.follower_fill,
                IM_COL32(255, 110, 90, 240));
    }

    // Scan trackers.
    for (const scan_tracker& tr : hud.scan_trackers) {
        platform::object* t = tr.target.get();
        vec2 p;
        // on_update drops markers whose target is gone, but one may vanish between that and
        // drawing, so it is checked again.
        if (!t || !project(*t, vec3(0.0f), p)) continue;
        const float r = 8.0f * s;
        dl->AddQuad({p.x, p.y - r}, {p.x + r, p.y}, {p.x, p.y + r}, {p.x - r, p.y}, col(tr.color), 2.0f * s);
        // Scanned objects are named as drawn, in the language of the moment.
        const ScanedObject* scanned = t->get<ScanedObject>();
        const std::string text = scanned ? scan_text_for(*scanned, texts) : tr.text;
        platform::ui::note_text(text);
        dl->AddText({p.x + r + 4.0f * s, p.y - r}, col(tr.color), text.c_str());
    }

    // Damage screen: a red flash per hit; at low health the overlay image
    // (a dark red rim closing in from the screen edges, clear in the middle
    // so the player can still see to walk) drawn with a white tint of the
    // overlay's alpha, fully opaque once health is critical.
    if (hud.hit_flash > 0.0f)
        bg->AddRectFilled({0, 0}, {screen.x, screen.y}, IM_COL32(200, 20, 20, int(hud.hit_flash * 180.0f)));
    if (hud.overlay_alpha > 0.0f) {
        const int a = int(std::clamp(hud.overlay_alpha, 0.0f, 1.0f) * 255.0f);
        // Both colours share the same red and differ only in alpha, so the gradient fades out
        // without changing hue.
        const ImU32 rim = IM_COL32(120, 0, 0, a), clear = IM_COL32(120, 0, 0, 0);
        // Measured on the shorter side so the rim is equally thick all round: about 302 pixels at
        // 1920x1080.
        const float band = std::min(screen.x, screen.y) * 0.28f;
        // Under the HUD, like the hit flash: the bars stay readable.
        bg->AddRectFilledMultiColor({0, 0}, {screen.x, band}, rim, rim, clear, clear);
        bg->AddRectFilledMultiColor({0, screen.y - band}, {screen.x, screen.y}, clear, clear, rim, rim);
        // Colours run clockwise from the top left corner, so here both left corners are `rim`. The
        // strips overlap at the screen's corners, which makes those darker.
        bg->AddRectFilledMultiColor({0, 0}, {band, screen.y}, rim, clear, clear, rim);
        bg->AddRectFilledMultiColor({screen.x - band, 0}, {screen.x, screen.y}, clear, rim, rim, clear);
    }
}
