// The controller's quests (quest_bridge.h): the task manager, the story and
// the dialogs over the live save, the characters of the loaded system, the
// phone, and the quest screens drawn over the HUD.
#include <algorithm>
#include <limits>

#include "bases/base_building.h"
#include "game/main_gui.h"
#include "game/quest_bridge.h"
#include "hud/sound_manager.h"
#include "items/inventory.h"
#include "items/shop.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/render.h"
#include "quests/quest_screens.h"
#include "ship/space_station.h"
#include "texts/localizator.h"
#include "universe/gen_planets.h"
#include "universe/obj_id.h"
#include "universe/scan_objects.h"
#include "universe/space_map.h"

namespace {

// Turns a star map search result into a route, giving nullopt for a missing result, an unreachable
// target or an empty path alike. The tests run left to right, so the path is read after the result
// is known to exist and to be reachable.
std::optional<quest_route> route_of(const std::optional<TargetFindResylt>& r) {
    if (!r || !r->reachable() || r->path->empty()) return std::nullopt;
    return quest_route{*r->path};
}

// The look of a character the scene gives no body: a standing figure, or a
// console for a terminal, in boxes of one shared cube. Kept on the object so
// the mesh lives as long as its renderers.
class talker_look final : public platform::component {
public:
    std::unique_ptr<platform::mesh> cube = platform::mesh::make_cube();
};

// The talker_look component doubles as the mark that the object is dressed, so a repeated call
// adds no second set of boxes. Without a shader nothing is added, not even the mark, and a later
// call with one can still dress the object.
void dress(platform::object& o, bool figure, const platform::shader* lit) {
    if (!lit || o.get<talker_look>()) return;
    auto& look = o.add<talker_look>();
    platform::scene& sc = o.owner_scene();
    auto box = [&](const char* name, platform::vec3 at, platform::vec3 size, platform::vec4 colour) {
        platform::object& b = sc.create(name, &o);
        b.set_local_position(at);
        b.set_local_scale(size);
        auto& r = b.add<platform::mesh_renderer>();
        r.set_shared_mesh(look.cube.get());
        // The mesh is shared but the material is copied for each box, so setting the colour tints
        // this box alone.
        auto m = std::make_unique<platform::material>(*lit);
        m->set_color("_Color", colour);
        r.set_material(std::move(m));
    };
    if (figure) {
        // The boxes stack without gaps: legs from 0 to 1.0, body 1.45 ± 0.45 from 1.0 to 1.9, head
        // 2.15 ± 0.25 from 1.9 to 2.4. That total matches the 2.4 high collider hook() adds, so
        // change both together.
        box("legs", {0, 0.5f, 0}, {0.7f, 1.0f, 0.5f}, {0.25f, 0.27f, 0.3f, 1.0f});
        box("body", {0, 1.45f, 0}, {0.9f, 0.9f, 0.55f}, {0.85f, 0.45f, 0.15f, 1.0f});
        box("head", {0, 2.15f, 0}, {0.5f, 0.5f, 0.5f}, {0.92f, 0.8f, 0.7f, 1.0f});
    } else {
        // The stand reaches 1.2 and the screen spans 1.15 to 1.75, overlapping it by 0.05 so that
        // no gap shows.
        box("stand", {0, 0.6f, 0}, {0.6f, 1.2f, 0.4f}, {0.35f, 0.38f, 0.42f, 1.0f});
        box("screen", {0, 1.45f, 0.05f}, {0.9f, 0.6f, 0.12f}, {0.55f, 0.9f, 1.0f, 1.0f});
    }
}

// Searches depth first, testing the object itself before its children, so with duplicate names the
// first one met in child order wins. Gives null when nothing matches.
platform::object* find_named(platform::object& o, std::string_view name) {
    if (o.name() == name) return &o;
    for (platform::object* c : o.children())
        if (platform::object* f = find_named(*c, name)) return f;
    return nullptr;
}

// A null object and one without an obj_id both give an empty string, so callers that must have an
// id add the component first.
std::string id_of(const platform::object* o) {
    const obj_id* id = o ? o->get<obj_id>() : nullptr;
    return id ? id->id : std::string();
}

}  // namespace

quest_bridge::quest_bridge(main_gui& mg, const quest_data& data, GameSave& save, inventory& inv)
    : tasks(save, inv, mg, *this, mg.services.texts),
      story(tasks, data.story, save),
      dialogs(data, mg.services.texts),
      m_mg(mg),
      m_data(data),
      m_save(&save),
      m_inv(&inv),
      m_inventory(inv) {
    // Init runs in the body, once all members are built, because the task manager holds a
    // reference to this bridge. The callbacks below are set after it, so a task handed out during
    // Init would not ring the phone.
    tasks.Init();
    tasks.on_task_given = [this](StoryTaskType t) { ring_for(t); };
    // The callbacks capture this, so the bridge has to keep its address; main_gui holds it through
    // a unique_ptr and replaces it rather than moving it.
    dialogs.GetCurTaskType = [this]() -> std::optional<StoryTaskType> {
        const SavedTask* t = tasks.GetCurTask();
        return t ? std::optional(t->task_type) : std::nullopt;
    };
    dialogs.on_dialog_end = [this](NPCType t) { tasks.OnDialogEnd(t); };
}

// The characters and the phone may outlive this model: they see the
// runner's lifetime token expire and wait for the next Init.
quest_bridge::~quest_bridge() = default;

// May be called again on the same object: components are added where absent, and a starter that
// already exists keeps its npc_type and trader flag, whatever t says.
void quest_bridge::hook(platform::object& o, NPCType t, bool body) {
    auto* s = o.get<dialog_starter>();
    if (!s) {
        s = &o.add<dialog_starter>();
        s->npc_type = t;
        s->is_trader = t == NPCType::celler;
    }
    if (body && !o.get<npc_controller>()) o.add<npc_controller>();
    // Something for the interaction ray to hit, the size of a standing figure.
    if (!o.get<platform::box_collider>())
        o.add<platform::box_collider>(platform::vec3(0.9f, 2.4f, 0.6f), platform::vec3(0.0f, 1.2f, 0.0f));
    // Runs on repeated calls too, since a starter left from an earlier bridge has to be bound to
    // this one's dialogs.
    s->Init(dialogs, m_inventory, *this);
}

// Binds station characters, the station console, the characters of planet places and the phone to
// this bridge. It can be repeated after a system or save change, because components are looked up
// before they are added while the Init calls run again.
void quest_bridge::HookTalkers() {
    platform::scene& sc = m_mg.owner_scene();
    for (station_npc* n : sc.find_all<station_npc>(true)) hook(n->owner(), n->npc_type, true);
    // Each station's console is a shop terminal.
    if (gen_planets* g = m_mg.planet_generator(); g && g->cur_station)
        if (platform::object* console = find_named(*g->cur_station, "console")) {
            if (!console->get<items_shop_obj>()) console->add<items_shop_obj>();
            console->get<items_shop_obj>()->Init(*this);
        }
    if (gen_planets* g = m_mg.planet_generator()) {
        for (PlanetData& rec : g->planets_in_system) {
            for (PlanetObject& po : rec.planet_objects) {
                auto* place = po.obj ? po.obj->get<class planet_object>() : nullptr;
                if (!place) continue;
                const auto kind = std::find_if(m_data.place_npcs.begin(), m_data.place_npcs.end(),
                                               [&](const auto& p) { return p.first == place->object_type; });
                if (kind == m_data.place_npcs.end()) continue;
                // Slots and character types pair up by index and the shorter list ends the loop:
                // with three slots and two types, slots 0 and 1 are filled and slot 2 stays bare.
                for (std::size_t i = 0; i < place->place_npcs.size() && i < kind->second.size(); ++i) {
                    platform::object* slot = place->place_npcs[i].get();
                    if (!slot) continue;
                    const NPCType t = kind->second[i];
                    // The three terminal types get no npc_controller from hook() and are dressed
                    // as a console instead of a figure.
                    const bool body = t != NPCType::terminal && t != NPCType::lighthouse_terminl &&
                                      t != NPCType::connection_station_terminal;
                    if (!slot->get<obj_id>()) slot->add<obj_id>();
                    hook(*slot, t, body);
                    dress(*slot, body,
                          m_mg.services.shaders ? m_mg.services.shaders->find("Velmora/Lit") : nullptr);
                }
            }
        }
    }
    // The phone is a child of the controller's own object and is found again by name, so a new
    // bridge reuses it instead of making a second one.
    platform::object* p = m_mg.owner().find_child("phone");
    if (!p) p = &sc.create("phone", &m_mg.owner());
    // Set up here rather than through hook(), which would also give the phone a collider for the
    // interaction ray.
    if (!p->get<dialog_starter>()) p->add<dialog_starter>().npc_type = NPCType::phone;
    p->get<dialog_starter>()->Init(dialogs, m_inventory, *this);
    phone_controller* ph = p->get<phone_controller>();
    if (!ph) ph = &p->add<phone_controller>();
    phone = ph;
}

// Starts the calls listed for this task type in data order. Until HookTalkers has set the phone, a
// task given passes without a call.
void quest_bridge::ring_for(StoryTaskType t) {
    phone_controller* ph = phone.get();
    if (!ph) return;
    for (const phone_call& c : m_data.calls)
        if (c.task_type == t) ph->StartCalling(c.npc_type, c.graph);
}

// Dialogs go first: one that ends during its update reaches tasks.OnDialogEnd before the story and
// the tasks advance in the same frame.
void quest_bridge::update(float dt, bool any_press) {
    dialogs.update(dt, any_press);
    story.update(dt);
    tasks.update(dt);
}

std::optional<quest_object> quest_bridge::system_station() {
    gen_planets* g = m_mg.planet_generator();
    platform::object* st = g ? g->cur_station.get() : nullptr;
    if (!st) return std::nullopt;
    return quest_object{id_of(st), st};
}

// No value means the ship has no station; an empty id means there is a station but it carries no
// obj_id.
std::optional<std::string> quest_bridge::ship_station_id() {
    if (platform::object* st = m_mg.GetShipSpaceStation()) return id_of(st);
    return std::nullopt;
}

// Takes the first match in planet order, then object order, not the nearest one. Entries whose
// object is gone are passed over.
std::optional<quest_object> quest_bridge::find_planet_object(PlanetObjectType t) {
    gen_planets* g = m_mg.planet_generator();
    if (!g) return std::nullopt;
    for (PlanetData& rec : g->planets_in_system)
        for (PlanetObject& po : rec.planet_objects) {
            auto* place = po.obj ? po.obj->get<class planet_object>() : nullptr;
            if (place && place->object_type == t) return quest_object{id_of(po.obj.get()), po.obj};
        }
    return std::nullopt;
}

std::optional<std::string> quest_bridge::player_place_id() {
    for (class planet_object* p : m_mg.owner_scene().find_all<class planet_object>(true))
        if (p->player_in_place) return id_of(&p->owner());
    return std::nullopt;
}

// Distance is measured from the current camera, or from the world origin when there is none.
std::optional<quest_object> quest_bridge::nearest_npc(NPCType t) {
    const platform::object* cam = m_mg.GetCurCamera();
    const platform::vec3 from = cam ? cam->position() : platform::vec3(0.0f);
    std::optional<quest_object> best;
    float best_d = std::numeric_limits<float>::max();
    for (dialog_starter* s : m_mg.owner_scene().find_all<dialog_starter>(true)) {
        // The phone carries a dialog_starter as well, so it is excluded here: it is no character
        // to walk up to.
        if (s->npc_type != t || s->owner().get<phone_controller>()) continue;
        const float d = glm::length(s->owner().position() - from);
        if (d < best_d) {  // strictly nearer: ties keep the earlier one
            best_d = d;
            // The id component has to be there before id_of reads it, otherwise the result would
            // carry an empty id.
            if (!s->owner().get<obj_id>()) s->owner().add<obj_id>();
            best = quest_object{id_of(&s->owner()), &s->owner()};
        }
    }
    return best;
}

bool quest_bridge::system_has_material(RawMaterialType t) {
    gen_planets* g = m_mg.planet_generator();
    if (!g) return false;
    for (const PlanetData& rec : g->planets_in_system)
        if (std::find(rec.minerals.begin(), rec.minerals.end(), t) != rec.minerals.end()) return true;
    return false;
}

std::optional<quest_route> quest_bridge::FindAnySystem() {
    space_map* m = m_mg.star_map_view();
    return m ? route_of(m->FindAnySystem()) : std::nullopt;
}
std::optional<quest_route> quest_bridge::FindNPCInSpace(NPCType t) {
    space_map* m = m_mg.star_map_view();
    return m ? route_of(m->FindNPCInSpace(t)) : std::nullopt;
}
std::optional<quest_route> quest_bridge::FindRawMatInSpace(RawMaterialType t) {
    space_map* m = m_mg.star_map_view();
    return m ? route_of(m->FindRawMatInSpace(t)) : std::nullopt;
}

void quest_bridge::CreateTaskTracker(const platform::weak<platform::object>& target) {
    m_mg.CreateTaskTracker(target);
}
void quest_bridge::ClearMissionTracker() {
    m_mg.ClearMissionTracker();
}

void quest_bridge::PlayMisic(MusicType t) {
    if (music_manager* m = m_mg.music()) m->PlayMisic(t);
}

void quest_bridge::AddBaseBlockBlueprint(BaseBlockType t) {
    if (base_building* b = m_mg.bases()) b->AddBaseBlockBlueprint(t, true);
}

void quest_bridge::AddSpaceshipBlockBlueprint(ShipBlockType t) {
    // The ship editor's unlock: the save's list, with the blueprint notice.
    GameSave* g = m_mg.GetGameSave();
    if (!g) return;
    if (std::find(g->awalable_ships_blocks.begin(), g->awalable_ships_blocks.end(), t) !=
        g->awalable_ships_blocks.end()) {
        // A block already in the list brings a notice and no second entry, so unlocking through
        // here keeps the list free of duplicates.
        m_mg.SetAlert(AlertType::blueprint_allready_have);
        return;
    }
    g->awalable_ships_blocks.push_back(t);
    // Without texts, or without an entry for this block, the notice falls back to the name the
    // save uses for the enum value.
    const SpaceshipPartText* pt = m_mg.services.texts ? m_mg.services.texts->GetShipBlockText(t) : nullptr;
    m_mg.SetAddBlueprintNatif({item_ref{}, pt ? pt->block_name : std::string(save_enum_name(t))});
}

void quest_bridge::OpenTechTree() {
    m_mg.OpenTechTree();
}
void quest_bridge::OpenBuildingTree() {
    m_mg.OpenBuildingTree();
}
void quest_bridge::OpenItemsShop(std::shared_ptr<InventoryData> stock) {
    m_mg.OpenItemsShop(std::move(stock));
}
void quest_bridge::ActivateQuest(StoryTaskType t) {
    story.ActivateCustomTask(t);
}

// Collects the minerals of the loaded system's planets once each, in the order first met: planets
// with {A, B} and {B, C} give A, B, C. With no planets the stock is generated from an empty list.
std::shared_ptr<InventoryData> quest_bridge::MakeTraderStock() {
    std::vector<RawMaterialType> minerals;
    if (gen_planets* g = m_mg.planet_generator())
        for (const PlanetData& rec : g->planets_in_system)
            for (RawMaterialType m : rec.minerals)
                if (std::find(minerals.begin(), minerals.end(), m) == minerals.end()) minerals.push_back(m);
    return GenInventory(minerals, m_inventory.catalogue(), platform::global_random());
}

// --- the controller ----------------------------------------------------------------------

const quest_data* main_gui::quests_data() const {
    // Data supplied through the services wins over the shipped set. Without a catalogue the
    // function returns before the static below is initialised, so a later call can still load it.
    if (services.quests) return services.quests;
    if (!services.catalogue) return nullptr;
    // Loaded once per run, with the catalogue of the first call that gets here. A failed load is
    // kept too: its errors are logged once and later calls return null without trying again.
    static const quest_load_result shipped = [&] {
        quest_load_result r = load_quest_data(shipped_quest_folder(), *services.catalogue);
        for (const std::string& e : r.errors) platform::log_error(e);
        return r;
    }();
    return shipped.ok() ? &shipped.data : nullptr;
}

// Builds the bridge on demand and reuses it while the save and inventory are the ones it was built
// for. After either changes, the next call replaces it, so pointers to the bridge or its members
// must not be held across a load.
quest_bridge* main_gui::quests() {
    if (!game_save || !m_inventory) return nullptr;
    if (m_quests && m_quests->built_for(game_save.get(), m_inventory.get())) return m_quests.get();
    const quest_data* data = quests_data();
    if (!data) return nullptr;
    // Destroys the old bridge before the new one is built; assignment alone would keep both alive
    // while the new constructor runs.
    m_quests.reset();
    m_quests = std::make_unique<quest_bridge>(*this, *data, *game_save, *m_inventory);
    return m_quests.get();
}

task_manager* main_gui::tasks() {
    quest_bridge* q = quests();
    return q ? &q->tasks : nullptr;
}

DialogManager* main_gui::dialogs() {
    quest_bridge* q = quests();
    return q ? &q->dialogs : nullptr;
}

void main_gui::PlayerInPlace(std::string_view id) {
    // Recorded before the task manager is looked up, so the place is noted even when there are no
    // quests to tell.
    places_reported.emplace_back(id);
    if (task_manager* t = tasks()) t->PlayerInPlace(id);
}

void main_gui::ActivateQuest(StoryTaskType t) {
    if (quest_bridge* q = quests()) q->story.ActivateCustomTask(t);
}

void main_gui::StartStory() {
    if (quest_bridge* q = quests()) {
        // Talkers come first because this sets the phone: a task given by the story's Init could
        // not ring without it.
        q->HookTalkers();
        q->story.Init();
    }
}

void main_gui::HookTalkers() {
    if (quest_bridge* q = quests()) q->HookTalkers();
}

void main_gui::UpdateQuests(float dt) {
    if (!world_built) return;
    quest_bridge* q = quests();
    if (!q) return;
    // Counts touches that began this frame and presses of space, enter or E; a finger merely held
    // down does not count. Without an input service it stays false, and the quests still update.
    bool any_press = false;
    if (const platform::input_state* in = services.input) {
        for (const platform::touch& t : in->touches())
            any_press = any_press || t.phase == platform::touch_phase::began;
        for (platform::key k : {platform::key::space, platform::key::enter, platform::key::e})
            any_press = any_press || in->key_pressed(k);
    }
    q->update(dt, any_press);
}

void main_gui::AnswerToCall() {
    PlaySound(SoundType::button_click);
    if (quest_bridge* q = quests())
        if (phone_controller* p = q->phone.get()) p->AnswerToCall();
}

void main_gui::CancelCall() {
    if (quest_bridge* q = quests())
        if (phone_controller* p = q->phone.get()) p->CancelCall();
}

void main_gui::OpenTasks() {
    // The window stays closed while the world is loading or the map is open, and the click is
    // heard only when it opens.
    if (task_manager* t = tasks(); t && world_built && !m_map_open) {
        PlaySound(SoundType::button_click);
        t->OpenTasks();
    }
}

void main_gui::draw_task_hint(platform::vec2 anchor, float width) {
    // Reads m_quests instead of calling quests(), so drawing never builds a bridge. The leading ::
    // picks the free function, which this member of the same name would otherwise hide.
    if (m_quests && world_built) ::draw_task_hint(m_quests->tasks, anchor, width);
}

bool main_gui::DialogOpen() const {
    return m_quests && (m_quests->dialogs.window_shown || m_quests->tasks.window_open);
}

// The flags choose the layer: hud draws the incoming call panel, modal the task window and the
// dialog, and with both false the task banners are drawn.
void main_gui::draw_quests(bool hud, bool modal) {
    quest_bridge* q = m_quests.get();
    if (!q || !services.texts || !world_built) return;
    const localizator& t = *services.texts;
    quest_screen_actions act;
    act.click = [this] { PlaySound(SoundType::button_click); };
    act.close_dialog = [this] {
        // Closing stops the graph of any starter in the scene that is in a dialog, so the window
        // needs no record of who opened it.
        for (dialog_starter* s : owner_scene().find_all<dialog_starter>(true))
            if (s->is_on_dialog) s->graph_owner().Stop();
    };
    act.answer_call = [this] { AnswerToCall(); };
    act.decline_call = [this] { CancelCall(); };
    if (hud) {
        const phone_controller* p = q->phone.get();
        const platform::object* ship_controls = panel("game/ship_controls");
        // The call panel needs a ringing phone and active ship controls, so on foot it is not
        // drawn even while the phone rings.
        if (p && p->ringing && ship_controls && ship_controls->active_in_hierarchy()) draw_call_panel(t, act);
    }
    if (modal) {
        draw_task_window(q->tasks, t, act);
        draw_dialog(q->dialogs, t, act);
    }
    if (!hud && !modal) draw_task_banners(q->tasks, t);
}
