/*
 * Runs base building: founding a base on a planet's ground, placing and deleting its blocks, and
 * matching the base objects of the current system to their records. Button handlers switch the
 * window flags in screens and the builder state; on_update then moves the preview block or marks
 * the block aimed at, and ShootButtonPress acts on that result. Init has to run before any base or
 * block is made, because it registers the templates they are instantiated from. LoadSystemBases
 * supplies the planets that founding and parenting search. Block work goes to cur_base, while the
 * terminal windows work on temp_base_point.
 */
#include "bases/base_building.h"

#include <algorithm>
#include <chrono>

#include "bases/base_object.h"
#include "bases/base_parts.h"
#include "bases/base_rules.h"
#include "items/inventory.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "player/character.h"
#include "terrain/mesh_generator.h"
#include "texts/localizator.h"
#include "universe/name_generator.h"

using platform::vec3;

namespace {

// Reach of the aim ray, shared by placing and deleting.
constexpr float k_aim_length = 300.0f;
// Distance ahead of the camera for the founding point, and for the preview block when the aim ray
// hits nothing.
constexpr float k_found_ahead = 10.0f;

// What the aim rays see: everything but the character.
constexpr platform::layer_mask k_aim_mask = k_not_player;

// A missing save and a save without a user id both give an empty string, so callers need no
// separate check.
std::string user_of(const GameSave* s) {
    return s && s->user_id ? *s->user_id : std::string();
}

// Leaves out bases whose object is gone or that have no info, so the result can be shorter than
// the input. The pointers are shared with the records, not copies of them.
std::vector<std::shared_ptr<BaseInfo>> infos_of(const std::vector<platform::weak<base_object>>& bases) {
    std::vector<std::shared_ptr<BaseInfo>> out;
    for (const auto& b : bases)
        if (base_object* o = b.get(); o && o->base_data && o->base_data->base_info)
            out.push_back(o->base_data->base_info);
    return out;
}

}  // namespace

base_building::base_building() = default;
base_building::~base_building() = default;

// Without data this returns before templates and materials exist, and the building methods test
// data themselves. The two materials stay null if the shader is missing; the preview then keeps
// its own look, and a block marked for deletion is still tracked but not tinted.
void base_building::Init(platform::object* pl) {
    player = pl;
    if (!data) {
        platform::log_error("base_building: no block templates; building is off");
        return;
    }
    rotation_speed = data->rotation_speed;
    max_base_dist = data->max_base_dist;
    register_base_templates(owner_scene(), *data, shaders);
    if (const platform::shader* sh = shaders ? shaders->find("Velmora/Transparent") : nullptr) {
        m_preview_material = std::make_unique<platform::material>(*sh);
        m_preview_material->set_color("_Color", {0.45f, 0.85f, 1.0f, 0.45f});
        m_deleting_material = std::make_unique<platform::material>(*sh);
        m_deleting_material->set_color("_Color", {1.0f, 0.25f, 0.2f, 0.7f});
    }
}

void base_building::click() {
    if (sounds) sounds->PlaySound(SoundType::button_click);
}

// --- blueprints and the bases windows -------------------------------------------------------

void base_building::AddBaseBlockBlueprint(BaseBlockType t, bool message) {
    // The message flag only silences the notice for a new blueprint; the alert for one already
    // owned is shown either way.
    GameSave* s = save();
    if (!s || !data) return;
    if (std::ranges::find(s->awalable_base_blocks, t) != s->awalable_base_blocks.end()) {
        if (alerts) alerts->SetAlert(AlertType::blueprint_allready_have);
        return;
    }
    if (!data->find(t)) return;  // a type without a template is not unlocked
    s->awalable_base_blocks.push_back(t);
    if (message && alerts) {
        const BaseBlockBlueprintText* bt = texts ? texts->GetBaseBlockTexts(t) : nullptr;
        alerts->SetAddBlueprintNatif({item_ref{}, bt ? bt->name : std::string(save_enum_name(t))});
    }
}

void base_building::MaxBuildingCountIncease(int m) {
    // Only stores the limit and raises the window; nothing here enforces it.
    screens.max_count = m;
    screens.max_base_count = true;
}

void base_building::OpentBaseList() {
    click();
    screens.bases_list = true;
    screens.max_base_count = false;
}

void base_building::CloseBaseList() {
    click();
    screens.bases_list = false;
    if (on_controls_back) on_controls_back();
}

void base_building::CloseMaxBases() {
    click();
    screens.max_base_count = false;
    if (on_controls_back) on_controls_back();
}

void base_building::RemoveBase(const BaseInfo& info) {
    // An absent id is compared as an empty string here and in both searches below.
    const std::string id = info.base_id.value_or("");  // `info` may live in a record removed below
    for (auto it = bases_in_system.begin(); it != bases_in_system.end();) {
        base_object* b = it->get();
        const BaseInfo* bi = b ? b->info() : nullptr;
        // Entries whose object no longer exists are dropped in the same sweep. A live base without
        // info is kept, as it can't be matched.
        if (!b || (bi && bi->base_id.value_or("") == id)) {
            if (b) {
                // The edited base is cleared before its object is destroyed, so later block work
                // finds no base instead of one on its way out.
                if (cur_base.get() == b) cur_base.reset();
                owner_scene().destroy(b->owner());
            }
            it = bases_in_system.erase(it);
        } else {
            ++it;
        }
    }
    if (GameSave* s = save()) {
        const auto is_it = [&](const std::shared_ptr<BaseData>& d) {
            return d && d->base_info && d->base_info->base_id.value_or("") == id;
        };
        // Only an own base (a record in the save) has an online copy to delete.
        if (unshare_base)
            for (const auto& d : s->bases)
                if (is_it(d)) unshare_base(*d);
        // Comes after the unshare loop, which still needs the full records that this drops from
        // the save.
        std::erase_if(s->bases, is_it);
    }
}

// --- founding --------------------------------------------------------------------------------

void base_building::StartBuilding(platform::object* cam) {
    // This camera is kept as the source of aim for the founding point, the preview and deleting,
    // so the latter two do nothing until it is set.
    cam_trs = cam;
    if (cur_base)
        OpenBaseBlocksBlueprints();
    else
        screens.create_base = true;
}

void base_building::CreateNewBaseButton() {
    click();
    screens.create_base = false;
    screens.base_name = true;
    // The name generator draws from the shared generator: seed it with the
    // clock for the name, then put it back where it was, or the clock would
    // decide what the world draws next.
    platform::xorshift_random& shared = platform::global_random();
    const platform::xorshift_state before = shared.state();
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    // Keeps the low 32 bits of the clock count, the part that changes fastest, so two clicks in a
    // row rarely start from the same seed. The casts go through unsigned to make the cut explicit.
    shared.set_seed(static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks)));
    temp_base_name = name_generator::GenSystemName(0);
    shared.set_state(before);
}

void base_building::SetNewBaseName(std::string n) {
    temp_base_name = std::move(n);
}

// Falls back to the player when no camera was given, and to the origin when there is neither. The
// point may hang in the air or lie under the ground; CreateNewBase looks for the surface along a
// line through it.
platform::vec3 base_building::FoundingPoint() const {
    const platform::object* cam = cam_trs ? cam_trs.get() : player.get();
    if (!cam) return vec3(0.0f);
    return round_to_mm(cam->position() + cam->forward() * k_found_ahead);
}

// Compares heights above the surface rather than distances to the centre, so a large planet
// underfoot beats a small one nearby: 900 from a centre with surface height 800 gives 100, which
// wins over 500 with 300, giving 200. The result points into system_planets and is valid only
// until LoadSystemBases replaces that list.
const PlanetData* base_building::ViewerPlanet() const {
    const platform::object* viewer = character ? character.get() : player.get();
    if (!viewer) return nullptr;
    const PlanetData* best = nullptr;
    float best_d = 0.0f;
    for (const PlanetData& p : system_planets) {
        const platform::object* o = p.planet_obj.get();
        if (!o) continue;
        const float d = glm::distance(o->position(), viewer->position()) - p.surface_heigh;
        if (!best || d < best_d) best = &p, best_d = d;
    }
    return best;
}

// Returns true once the base stands and is being edited. If any prerequisite or the ground is
// missing, it shows an alert, closes the building windows and returns false with the save
// untouched.
bool base_building::CreateNewBase() {
    click();
    screens.base_name = false;
    GameSave* s = save();
    const PlanetData* planet = ViewerPlanet();
    platform::physics_world* world = platform::physics_world::of(owner_scene());
    const platform::object* viewer = character ? character.get() : player.get();
    platform::object* body = planet ? planet->planet_obj.get() : nullptr;
    std::optional<platform::raycast_hit> ground;
    if (s && body && world && viewer && data) {
        const vec3 p = FoundingPoint();
        // Up is the direction from the planet's centre to the viewer. The ray starts 500 above the
        // founding point and runs 1000 down, so it finds ground up to 500 above or below that
        // point.
        const vec3 up = glm::normalize(viewer->position() - body->position());
        world->sync_transforms();
        // Only the planet's own ground: terrain collision pieces, or the
        // collider of the planet object itself.
        for (const platform::raycast_hit& h : world->raycast_all(p + up * 500.0f, -up, 1000.0f, k_aim_mask,
                                                                 platform::trigger_policy::ignore)) {
            if (!h.target) continue;
            // Blocks and other objects parented to the planet can also be hit, so a descendant
            // counts only on the planet or terrain layer.
            const bool own = h.target == body ||
                             (h.target->is_descendant_of(*body) &&
                              (h.target->layer() == k_layer_planet || h.target->layer() == k_layer_terrain));
            if (own) {
                ground = h;
                break;
            }
        }
    }
    if (!ground) {
        // Nothing under the founding point to stand on: no base, no credit.
        platform::log_warning("base_building: no planet ground under the new base; founding refused");
        if (alerts) alerts->SetAlert(AlertType::cant_build_base);
        CloseAll();
        if (on_close_building) on_close_building();
        return false;
    }
    // The dereference holds because a ground hit requires a planet from system_planets with a live
    // object, and BasesChildOf searches that same list by seed.
    platform::object& bases = *BasesChildOf(planet->seed);
    platform::object& o = owner_scene().instantiate(k_base_template, &bases);
    // The base stands along the ground normal at the hit, so on a slope it tilts with the terrain.
    o.set_position_and_rotation(ground->point, platform::from_to_rotation(platform::k_up, ground->normal));
    auto record = std::make_shared<BaseData>();
    record->base_info = std::make_shared<BaseInfo>();
    BaseInfo& info = *record->base_info;
    info.name = temp_base_name;
    info.planet = planet->seed;
    info.system_seed = s->cur_system_seed;
    info.user_id = user_of(s);
    info.base_id = generate_id ? generate_id(6) : std::string("000000");
    // The pose is stored relative to the planet's "bases" child. MakeBaseObject applies it under
    // the same kind of parent, so the base keeps its place wherever the planet is.
    info.base_pos = std::make_shared<TRS>(o.local_position(), o.local_rotation(), o.local_scale());
    base_object* b = o.get<base_object>();
    b->base_paint_dist = data->base_paint_dist;
    b->Init(record, player.get(), *this);
    // The save takes the same shared record that was passed to Init, not a copy.
    s->bases.push_back(record);
    bases_in_system.emplace_back(b);
    // The new base is the one being edited at once, without waiting for
    // its range check next frame.
    SetCurBase(b);
    b->is_paint = true;
    if (platform::object* root = b->GetBlocksRoot()) root->set_active(true);
    if (sounds) sounds->PlaySound(SoundType::base_build_build);
    if (on_base_founded) on_base_founded();
    OpenBaseBlocksBlueprints();
    return true;
}

void base_building::CencelBuilding() {
    click();
    CloseAll();
    if (on_close_building) on_close_building();
}

// --- choosing and building ------------------------------------------------------------------

void base_building::OpenBaseBlocksBlueprints() {
    screens.chose_block = true;
}

// A type without a template is ignored and leaves the list of blocks open.
void base_building::ChoseBlueprint(BaseBlockType t) {
    click();
    if (!data || !data->find(t)) return;
    temp_base_block = data->find(t);
    screens.chose_block = false;
    StartBuildBlock();
}

void base_building::StartBuildBlock() {
    if (!temp_base_block) return;
    screens.block_building = true;
    // All anchors are switched on first, then CheckForAnchors hides the occupied ones. If that
    // check can't run, they simply stay visible.
    ShowAnchors(true);
    CheckForAnchors();
    state = BaseBuiderState::build;
    // Choosing another block while a preview exists replaces it, so there is one preview at a
    // time.
    if (platform::object* old = block_preview.get()) owner_scene().destroy(*old);
    platform::object& p = owner_scene().instantiate(block_template_name(temp_base_block->block_type));
    p.set_name("block_preview");
    // With its colliders on, the preview would stand in the way of the aim ray that positions it,
    // and could make nearby anchors look occupied.
    for (platform::collider* c : p.get_all_in_children<platform::collider>(true)) c->set_enabled(false);
    for (base_block_info* bi : p.get_all_in_children<base_block_info>(true)) bi->set_enabled(false);
    if (m_preview_material)
        for (platform::mesh_renderer* r : p.get_all_in_children<platform::mesh_renderer>(true))
            r->set_shared_material(m_preview_material.get());
    // Only the anchors of the base are snap targets, so those that came with the preview's
    // template are hidden.
    for (anhor_point* a : anchors_under(p)) a->owner().set_active(false);
    block_preview = &p;
    can_build = true;
}

void base_building::CloseBlockBuilding() {
    click();
    // Has to come first: CloseDeleting restores the marked block's materials but also returns to
    // the build state and shows the anchors, which the lines below undo.
    if (state == BaseBuiderState::deleting) CloseDeleting();
    if (platform::object* p = block_preview.get()) owner_scene().destroy(*p);
    block_preview.reset();
    screens.block_building = false;
    state = BaseBuiderState::wait;
    rotation_dir = 0;
    ShowAnchors(false);
    OpenBaseBlocksBlueprints();
}

// Ends building from whatever step it is in, without a click sound and without returning to the
// block list. The materials of a marked block are restored before the mark is forgotten, or the
// block would keep the deleting tint.
void base_building::CloseAll() {
    if (state == BaseBuiderState::deleting) {
        RestorePainted();
        painted_object = {};
    }
    if (platform::object* p = block_preview.get()) owner_scene().destroy(*p);
    block_preview.reset();
    ShowAnchors(false);
    state = BaseBuiderState::wait;
    rotation_dir = 0;
    screens.create_base = screens.base_name = screens.chose_block = screens.block_building = false;
    screens.wait_location = false;
}

// Touches only the base being edited, and does nothing when there is none.
void base_building::ShowAnchors(bool b) {
    base_object* base = cur_base.get();
    platform::object* root = base ? base->GetBlocksRoot() : nullptr;
    if (!root) return;
    for (anhor_point* a : anchors_under(*root)) a->owner().set_active(b);
}

// An anchor is busy when another block lies within the anchor radius, and busy anchors are hidden
// so that nothing can snap to them. The block that owns the anchor is its parent and is skipped,
// since it would otherwise block its own anchors. This runs again after each placed block, as the
// new one may cover anchors of its neighbours.
void base_building::CheckForAnchors() {
    base_object* base = cur_base.get();
    platform::object* root = base ? base->GetBlocksRoot() : nullptr;
    platform::physics_world* world = platform::physics_world::of(owner_scene());
    if (!root || !world || !data) return;
    world->sync_transforms();
    for (anhor_point* a : anchors_under(*root)) {
        platform::object& ao = a->owner();
        const platform::object* own_block = ao.parent();
        bool busy = false;
        for (platform::object* o :
             world->overlap_sphere(ao.position(), data->anchor_radius, platform::k_all_layers,
                                   platform::trigger_policy::collide)) {
            // The block info is looked for on the object found itself, not on its parents.
            if (o != own_block && o->get<base_block_info>()) {
                busy = true;
                break;
            }
        }
        ao.set_active(!busy);
    }
}

void base_building::on_update(float dt) {
    if (state == BaseBuiderState::build)
        Building(dt);
    else if (state == BaseBuiderState::deleting)
        Deleting();
}

void base_building::Building(float dt) {
    // The angle builds up while rotation_dir is not zero: at speed 90, half a second with
    // direction 1 adds 45 degrees.
    preview_y_angle += dt * rotation_speed * float(rotation_dir);
    preview_rot_correct = glm::angleAxis(glm::radians(preview_y_angle), platform::k_up);
    const platform::object* cam = cam_trs.get();
    if (!cam) return;
    // Default pose when the ray hits nothing: ahead of the camera, turned like the character, or
    // like the camera if there is no character.
    preview_pos = round_to_mm(cam->position() + cam->forward() * k_found_ahead);
    const platform::object* ch = character.get();
    preview_rot = ch ? ch->rotation() : cam->rotation();
    if (platform::physics_world* world = platform::physics_world::of(owner_scene())) {
        // Triggers count as hits here, while the ray in Deleting ignores them.
        if (const auto hit = world->raycast(cam->position(), cam->forward(), k_aim_length, k_aim_mask,
                                            platform::trigger_policy::collide)) {
            preview_pos = round_to_mm(hit->point);
            // A hit on an anchor, or on something below one, replaces both position and rotation
            // with the anchor's own, so blocks line up exactly. Any other hit moves only the
            // position.
            if (const anhor_point* a = hit->target ? hit->target->get_in_parent<anhor_point>() : nullptr) {
                preview_pos = a->owner().position();
                preview_rot = a->owner().rotation();
            }
        }
    }
    // Multiplying on the right turns the block about its own up axis, so the player's turn also
    // works on a tilted anchor.
    preview_rot = preview_rot * preview_rot_correct;
    if (platform::object* p = block_preview.get()) p->set_position_and_rotation(preview_pos, preview_rot);
}

void base_building::ShootButtonPress(bool b) {
    if (state == BaseBuiderState::deleting) {
        base_object* base = cur_base.get();
        base_block_info* marked = painted_object.info_root.get();
        // Deleting reacts to the press alone and needs a block already marked by Deleting.
        if (!b || !marked || !can_delete || !base) return;
        // The record goes first, while the object that refers to it still exists. The mark is then
        // cleared without restoring materials, as the block is about to be destroyed.
        if (marked->block_data) base->RemoveBlock(*marked->block_data);
        painted_object = {};
        owner_scene().destroy(marked->owner());
        // Until DeleteCooldown runs, Deleting marks nothing and another press has no effect, so
        // one press can't take several blocks.
        can_delete = false;
        start_routine(DeleteCooldown());
        if (sounds) sounds->PlaySound(SoundType::base_build_delete);
        return;
    }
    if (state != BaseBuiderState::build) return;
    if (!b) {
        // Releasing the button arms the next placement.
        can_build = true;
        return;
    }
    if (!can_build) return;
    // Cleared before the checks, so a refused press also needs a release before the next try and
    // its alert is not repeated while the button is held.
    can_build = false;
    base_object* base = cur_base.get();
    if (!base || !temp_base_block) return;
    // Measures from the base's origin to the pose that Building computed last.
    if (!InBuildRange(base->owner().position(), preview_pos, max_base_dist)) {
        if (alerts) alerts->SetAlert(AlertType::building_max_dist);
        return;
    }
    // This call passes false and only decides whether to go on; the call with true comes after the
    // block is made, so a press that stops in between costs nothing.
    if (!inv || !inv->FindIngridients(temp_base_block->ingridients, 1, false)) {
        if (alerts) alerts->SetAlert(AlertType::dont_have_ingridients);
        return;
    }
    platform::object* root = base->GetBlocksRoot();
    if (!root) return;
    auto record = std::make_shared<BaseBlock>();
    record->block_type = temp_base_block->block_type;
    const vec3 local = root->inverse_transform_point(preview_pos);
    // Removes the root's rotation from the preview's, so the block is stored relative to its base.
    // With the root turned 30 degrees and the preview 75 about the same axis, the record holds 45.
    const platform::quat local_rot = glm::inverse(root->rotation()) * preview_rot;
    record->trs = std::make_shared<TRS>(local, local_rot, vec3(1.0f));
    base->AddBlock(record);
    CreateBlockObject(record, *base);
    inv->FindIngridients(temp_base_block->ingridients, 1, true);
    CheckForAnchors();
    // The next block starts without the turn given to this one.
    preview_y_angle = 0.0f;
    if (sounds) sounds->PlaySound(SoundType::base_build_build);
}

platform::object* base_building::CreateBlockObject(const std::shared_ptr<BaseBlock>& record,
                                                   base_object& base) {
    // Expects the caller to have added the record to the base; only the scene object is made here.
    // Gives null if the base has no blocks root or the type has no template.
    platform::object* root = base.GetBlocksRoot();
    if (!root || !record || !data || !data->find(record->block_type)) return nullptr;
    platform::object& o = owner_scene().instantiate(block_template_name(record->block_type), root);
    if (record->trs) {
        o.set_local_position(record->trs->GetPos());
        // A rotation needs a quaternion of unit length, which stored numbers may miss slightly.
        o.set_local_rotation(glm::normalize(record->trs->GetRot()));
    }
    // Anchors follow the editing state of this base.
    const bool editing =
        state != BaseBuiderState::wait && cur_base.get() == &base && state != BaseBuiderState::deleting;
    for (anhor_point* a : anchors_under(o)) a->owner().set_active(editing);
    // Ties the object to its record, which ShootButtonPress later reads to know what to remove.
    if (auto* bi = o.get<base_block_info>()) bi->block_data = record;
    base.BlockBuilt(*record);
    return &o;
}

// --- deleting --------------------------------------------------------------------------------

void base_building::OpenDeleting() {
    // The preview is hidden, not destroyed, so CloseDeleting can bring back the same block.
    if (platform::object* p = block_preview.get()) p->set_active(false);
    ShowAnchors(false);
    state = BaseBuiderState::deleting;
}

void base_building::CloseDeleting() {
    RestorePainted();
    painted_object = {};
    if (platform::object* p = block_preview.get()) p->set_active(true);
    ShowAnchors(true);
    CheckForAnchors();
    state = BaseBuiderState::build;
}

// The two lists run in parallel, one original material per renderer, and renderers that no longer
// exist are skipped. The mark itself is not cleared; callers do that next.
void base_building::RestorePainted() {
    for (std::size_t i = 0; i < painted_object.rend.size() && i < painted_object.orig_mat.size(); ++i)
        if (platform::mesh_renderer* r = painted_object.rend[i].get())
            r->set_shared_material(painted_object.orig_mat[i]);
}

void base_building::Deleting() {
    if (!can_delete) return;
    const platform::object* cam = cam_trs.get();
    platform::physics_world* world = platform::physics_world::of(owner_scene());
    if (!cam || !world) return;
    const auto hit = world->raycast(cam->position(), cam->forward(), k_aim_length, k_aim_mask,
                                    platform::trigger_policy::ignore);
    if (!hit) return;
    // The ray may hit a part of a block, so the search goes up through the parents to the block
    // itself.
    base_block_info* block = hit->target ? hit->target->get_in_parent<base_block_info>() : nullptr;
    // Only the blocks of the base being edited: its record is the one a
    // deletion changes.
    const base_object* base = cur_base.get();
    const platform::object* root = base ? base->GetBlocksRoot() : nullptr;
    if (block && !(root && block->owner().is_descendant_of(*root))) block = nullptr;
    if (block) {
        // Marking the same block again would save the deleting material as its original, and the
        // tint could no longer be removed.
        if (painted_object.info_root.get() == block) return;
        RestorePainted();
        painted_object = {};
        painted_object.info_root = block;
        for (platform::mesh_renderer* r : block->owner().get_all_in_children<platform::mesh_renderer>(true)) {
            painted_object.rend.emplace_back(r);
            // The original has to be saved before the swap on the next line.
            painted_object.orig_mat.push_back(r->get_material());
            if (m_deleting_material) r->set_shared_material(m_deleting_material.get());
        }
    } else if (painted_object.info_root) {
        RestorePainted();
        painted_object = {};
    }
}

// Allows deleting again at the end of the frame.
platform::routine base_building::DeleteCooldown() {
    co_await platform::end_of_frame{};
    can_delete = true;
}

// --- bases of a system ------------------------------------------------------------------------

platform::object* base_building::BasesChildOf(std::int32_t planet_seed) {
    // Finds the "bases" child of the planet with this seed, or creates it on first use. Null means
    // no such planet has an object in the current system, and MakeBaseObject then passes that null
    // on as the parent.
    for (const PlanetData& p : system_planets) {
        platform::object* o = p.planet_obj.get();
        if (!o || p.seed != planet_seed) continue;
        if (platform::object* b = o->find_child("bases")) return b;
        return &owner_scene().create("bases", o);
    }
    return nullptr;
}

// Makes the object for an existing record, be it one from the save or a shared base. It registers
// the object with the current system but leaves the save alone.
base_object* base_building::MakeBaseObject(const std::shared_ptr<BaseData>& record) {
    if (!record || !record->base_info) return nullptr;
    const BaseInfo& info = *record->base_info;
    platform::object& o = owner_scene().instantiate(k_base_template, BasesChildOf(info.planet));
    if (info.base_pos) {
        o.set_local_position(info.base_pos->GetPos());
        o.set_local_rotation(glm::normalize(info.base_pos->GetRot()));
    }
    base_object* b = o.get<base_object>();
    if (!b) return nullptr;
    if (data) b->base_paint_dist = data->base_paint_dist;
    b->Init(record, player.get(), *this);
    bases_in_system.emplace_back(b);
    return b;
}

void base_building::LoadSystemBases(const std::vector<std::shared_ptr<BaseData>>& bases, std::int32_t seed,
                                    const std::vector<PlanetData>& planets) {
    for (const auto& b : bases_in_system)
        if (base_object* o = b.get()) owner_scene().destroy(o->owner());
    bases_in_system.clear();
    cur_base.reset();
    // Replaced before any base is made, because MakeBaseObject finds its parent planet in this
    // list. Planets and seed are updated even when there are no templates.
    system_planets = planets;
    cur_system_seed = seed;
    if (!data) return;
    for (const auto& r : bases)
        if (r && r->base_info && r->base_info->system_seed == seed) MakeBaseObject(r);
}

void base_building::LoadBasePrewiev(const BaseInfo& info) {
    // The bases already present and the user's id are passed along, so the decision takes both
    // into account.
    if (!ShowSharedBase(info, infos_of(bases_in_system), user_of(save()))) return;
    auto record = std::make_shared<BaseData>();
    // The info is copied into a record of its own that never enters the save, so RemoveBase takes
    // such a base out of the scene without an unshare call.
    record->base_info = std::make_shared<BaseInfo>(info);
    MakeBaseObject(record);
}

bool base_building::CheckNewBasePos(const platform::vec3& pos, std::int32_t planet_seed) const {
    // The leading :: selects the free function; without it the name would find this member, which
    // takes only two arguments.
    return ::CheckNewBasePos(infos_of(bases_in_system), pos, planet_seed, user_of(save()), max_base_dist);
}

void base_building::SetCurBase(base_object* bd) {
    base_object* old = cur_base.get();
    // Returning early for the same base keeps on_enter_base to real changes.
    if (old == bd) return;
    // The anchors shown belong to the base being edited.
    if (state == BaseBuiderState::build) ShowAnchors(false);
    // ShowAnchors works on cur_base, so the old base's anchors must be hidden before this
    // assignment and the new one's shown after it.
    cur_base = bd;
    if (state == BaseBuiderState::build) {
        ShowAnchors(true);
        CheckForAnchors();
    }
    // Leaving a base, with bd null, reports nothing.
    if (bd && on_enter_base)
        if (const BaseInfo* i = bd->info()) on_enter_base(i->name.value_or(""));
}

// --- the base terminal ---------------------------------------------------------------------------

void base_building::OpenBasePoint(base_object& base) {
    // Kept apart from cur_base, so the terminal windows stay with this base even if the edited one
    // changes.
    temp_base_point = &base;
    screens.base_terminal = true;
}

void base_building::ShareBase() {
    click();
    base_object* b = temp_base_point.get();
    if (!b || !b->base_data) return;
    // A base with no block or a single one gets the notice that it is too small; from two blocks
    // on it is offered for sharing.
    if (b->base_data->blocks.size() < 2) {
        screens.base_is_small = true;
        return;
    }
    // The window of success opens only when the callback is set and returns true.
    if (share_base && share_base(*b->base_data)) screens.share_base_complete = true;
}

void base_building::ReportBase() {
    click();
    const base_object* b = temp_base_point.get();
    const GameSave* s = save();
    if (!b || !b->base_data || !b->info() || !s || !report_base) return;
    // The user's own base is not reported.
    if (IsOwnBase(*b->info(), s->user_id.value_or(""))) return;
    report_base(*b->base_data);
}

void base_building::RemoveBaseYes() {
    click();
    screens.remove_base = false;
    screens.base_terminal = false;
    base_object* b = temp_base_point.get();
    const BaseInfo* info = b ? b->info() : nullptr;
    // Passes a copy of the info, since the original belongs to a record that RemoveBase may
    // release while it works.
    if (info) RemoveBase(BaseInfo(*info));
    temp_base_point.reset();
}

void base_building::CloseBasePoint() {
    click();
    // Clears the follow-up windows along with the terminal, so none stays open without a base
    // behind it.
    screens.base_terminal = screens.remove_base = screens.base_is_small = screens.share_base_complete = false;
    temp_base_point.reset();
}
