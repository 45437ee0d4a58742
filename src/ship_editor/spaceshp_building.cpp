/*
 * Runs the ship editor as a set of windows plus a mode that decides what a tap does. Button
 * handlers switch windows and act on one design at a time: its record, which is shared with the
 * save, and a temporary model built from it. Placing, deleting and finishing a move bring both up
 * to date together. Each frame the touches go to the handles, then to the camera, then to tap
 * detection, and a tap ends in placing a part or toggling its selection.
 */
#include "ship_editor/spaceshp_building.h"

#include <algorithm>
#include <cmath>

#include "items/inventory.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "player/camera_mover.h"
#include "ship_editor/mirror.h"

using platform::object;
using platform::quat;
using platform::vec2;
using platform::vec3;

namespace {

// Where a new ship's cabin stands above the building spot: the height of
// the default designs' hull line, so the landing gear has room below.
constexpr float k_cabin_height = 2.2f;
// The layer of the preview and its twin (a tap on them places them).
constexpr int k_layer_ship_preview = 18;
constexpr float k_tap_ray = 100.0f;

std::vector<std::shared_ptr<Ingredient>> shared_ingredients(const ship_part_template& t) {
    std::vector<std::shared_ptr<Ingredient>> out;
    out.reserve(t.ingridients.size());
    for (const Ingredient& i : t.ingridients) out.push_back(std::make_shared<Ingredient>(i));
    return out;
}

std::shared_ptr<TRS> trs_of(const part_pose& p) {
    return std::make_shared<TRS>(p.position, p.rotation, p.scale);
}

// The tap ray filters by layer, and a part's colliders may sit on its children, so the whole
// subtree has to carry the layer, not only the top object.
void set_layer_deep(object& o, int layer) {
    o.set_layer(layer);
    for (object* c : o.children()) set_layer_deep(*c, layer);
}

}  // namespace

void EditionObjSelection::Reset() const {
    if (ship_part_info* p = obj.get()) p->owner().set_position_and_rotation(start_pos, start_rot);
}

spaceshp_building::spaceshp_building() = default;
spaceshp_building::~spaceshp_building() = default;

void spaceshp_building::click() {
    if (sounds) sounds->PlaySound(SoundType::button_click);
}

// --- unlocking -----------------------------------------------------------------------------------

void spaceshp_building::AddSpaceshipBlockBlueprint(ShipBlockType t, bool message) {
    GameSave* s = save();
    if (!s || !parts) return;
    // A repeated unlock leaves the list as it is, so a type is not added twice through here, and
    // the notice for it shows even when message is false.
    if (std::ranges::find(s->awalable_ships_blocks, t) != s->awalable_ships_blocks.end()) {
        if (alerts) alerts->SetAlert(AlertType::blueprint_allready_have);
        return;
    }
    if (!parts->GetBlockByType(t)) return;  // a type without a template is not unlocked
    s->awalable_ships_blocks.push_back(t);
    if (message && alerts)
        alerts->SetAddBlueprintNatif({item_ref{}, part_name ? part_name(t) : std::string(save_enum_name(t))});
}

// --- opening and the new-or-load choice ------------------------------------------------------------

void spaceshp_building::OpenBuilder(ship_build_terminal& t, camera_mover* c, platform::camera* main) {
    terminal = &t;
    root = t.owner().find_child("root");
    cam = t.owner().get_in_children<ship_build_cam>(true);
    main_camera = main;
    if (ship_build_cam* bc = cam.get()) {
        bc->over_ui = over_ui;
        bc->ResetCamera();
        if (c) c->SetTarget(bc->camera_target(), true, false);
        if (c) c->Snap();
    }
    state = ShipEditorState::wait;
    window = ship_editor_window::create_load;
}

void spaceshp_building::CloseCreateLoadBuilder() {
    click();
    window = ship_editor_window::none;
    if (on_close) on_close();
}

void spaceshp_building::CreateNewShipButton() {
    click();
    window = ship_editor_window::create_name;
    temp_ship_name = gen_name ? gen_name() : std::string("Ship");
}

void spaceshp_building::ShipNameInputOk() {
    click();
    window = ship_editor_window::cabin_select;
}

void spaceshp_building::CancelShipNameInput() {
    click();
    window = ship_editor_window::create_load;
}

std::vector<const ship_part_template*> spaceshp_building::CabinList() const {
    std::vector<const ship_part_template*> out;
    const GameSave* s = save();
    if (!s || !parts) return out;
    for (ShipBlockType t : s->awalable_ships_blocks)
        if (const ship_part_template* p = parts->GetBlockByType(t);
            p && p->category == ShipBlockCategory::cabin)
            out.push_back(p);
    return out;
}

void spaceshp_building::SelectCabinForNewShip(ShipBlockType t) {
    click();
    temp_ship_block = parts ? parts->GetBlockByType(t) : nullptr;
    if (!temp_ship_block) return;
    window = ship_editor_window::cabin_info;
}

void spaceshp_building::CancelCabinSelect() {
    click();
    window = ship_editor_window::create_load;
}

void spaceshp_building::CencelCreateCabin() {
    click();
    window = ship_editor_window::cabin_select;
}

bool spaceshp_building::CreateCabinForNewShip() {
    click();
    GameSave* s = save();
    if (!temp_ship_block || !s) return false;
    // The cabin's ingredients are asked for, not taken.
    if (!HasIngredients(*temp_ship_block, 1)) {
        if (alerts) alerts->SetAlert(AlertType::dont_have_ingridients);
        return false;
    }
    // The checks come before this point, so a refusal leaves the earlier model, the record and the
    // save as they were.
    DestroyTempShip();
    temp_ship = MakeShipBase();
    temp_ship_data = std::make_shared<SpaceshipData>();
    temp_ship_data->ship_name = temp_ship_name;
    auto block = std::make_shared<SpaceshipBlock>();
    block->block_type = temp_ship_block->block_type;
    block->trs = trs_of({vec3(0.0f, k_cabin_height, 0.0f), platform::identity_rotation(), vec3(1.0f)});
    MakePart(block);
    temp_ship_data->blocks.push_back(block);
    // The save shares this record rather than a copy, so parts placed later appear in it without
    // another push.
    s->spaceships.push_back(temp_ship_data);
    window = ship_editor_window::part_select;
    return true;
}

void spaceshp_building::OpenShipForEdit() {
    click();
    window = ship_editor_window::load;
}

void spaceshp_building::CloseLoadShipList() {
    click();
    window = ship_editor_window::create_load;
}

std::vector<std::shared_ptr<SpaceshipData>> spaceshp_building::SavedShips() const {
    const GameSave* s = save();
    if (!s) return {};
    std::vector<std::shared_ptr<SpaceshipData>> out;
    for (const auto& d : s->spaceships)
        if (d) out.push_back(d);
    return out;
}

void spaceshp_building::LoadShipForBuilding(const std::shared_ptr<SpaceshipData>& data) {
    click();
    if (!data) return;
    DestroyTempShip();
    temp_ship = MakeShipBase();
    // Set before the loop because MakePart reads the ship's name from it. The record is the
    // caller's own, not a copy, so placing, deleting and finished moves change it directly, with
    // no later step that commits or discards them.
    temp_ship_data = data;
    // A block whose type has no template is skipped (one log line each by
    // CreateShipPart); it stays in the record for a later version to show.
    for (const std::shared_ptr<SpaceshipBlock>& b : data->blocks) MakePart(b);
    window = ship_editor_window::part_select;
}

// --- placing -----------------------------------------------------------------------------------------

std::vector<const ship_part_template*> spaceshp_building::PartList(ShipBlockCategory c) const {
    std::vector<const ship_part_template*> out;
    const GameSave* s = save();
    if (!s || !parts || c == ShipBlockCategory::cabin) return out;
    for (ShipBlockType t : s->awalable_ships_blocks) {
        const ship_part_template* p = parts->GetBlockByType(t);
        if (!p || p->category == ShipBlockCategory::cabin) continue;
        // Bodies are every category that is neither a wing nor a tracer.
        const ShipBlockCategory shown =
            p->category == ShipBlockCategory::wing || p->category == ShipBlockCategory::traser
                ? p->category
                : ShipBlockCategory::body;
        if (shown == c) out.push_back(p);
    }
    return out;
}

void spaceshp_building::SelectBlockForBuilding(ShipBlockType t) {
    click();
    object* ship = temp_ship.get();
    const ship_part_template* p = parts ? parts->GetBlockByType(t) : nullptr;
    if (!ship || !p) return;
    DestroyPlacing();
    // DestroyPlacing has just cleared temp_part, so it is assigned only after that call.
    temp_part = p;
    const float size = std::max({p->size.x, p->size.y, p->size.z});
    manipulator& m = CreateManipulator(owner_scene(), *ship, {0.0f, k_cabin_height + 4.0f, 0.0f},
                                       platform::identity_rotation(), size, shaders);
    m.cam = main_camera;
    m.px_per_mm = px_per_mm;
    m.over_ui = over_ui;
    m.snaping = snaping;
    m.on_gizmo_move = [this](bool b) { is_gizmo_move = b; };
    temp_manipulator = &m;
    temp_block_obj = MakePreview(*p, *m.GetConteiner());
    window = ship_editor_window::block_building;
    state = ShipEditorState::creation;
}

// The twin hangs directly under the ship, not under the manipulator, so the ship-frame pose from
// MirrorPose can be written to it as its local pose. A second call while a twin exists makes no
// other one.
void spaceshp_building::CreateMirrorObject() {
    click();
    object* ship = temp_ship.get();
    if (temp_mirror_block_obj || !temp_part || !ship) return;
    temp_mirror_block_obj = MakePreview(*temp_part, *ship);
    UpdateMirror();
}

void spaceshp_building::ClearMirrorObj() {
    click();
    if (object* m = temp_mirror_block_obj.get()) owner_scene().destroy(*m);
    temp_mirror_block_obj = nullptr;
}

// A flip negates one component of the preview's local scale, so flipping the same axis twice
// restores it. ShipPose carries the sign along, and with it the twin and the stored pose follow.
void spaceshp_building::FlipObject(int axis) {
    click();
    object* p = temp_block_obj.get();
    if (!p || axis < 0 || axis > 2) return;
    vec3 s = p->local_scale();
    s[axis] = -s[axis];
    p->set_local_scale(s);
    UpdateMirror();
}

void spaceshp_building::SetManipulatorRotationMode() {
    click();
    if (manipulator* m = temp_manipulator.get()) m->SwitchMode(ManipulatorState::rotate);
}

void spaceshp_building::SetManipulatoMoveMode() {
    click();
    if (manipulator* m = temp_manipulator.get()) m->SwitchMode(ManipulatorState::move);
}

void spaceshp_building::SetSnapping(bool b) {
    snaping = b;
    if (manipulator* m = temp_manipulator.get()) m->SetSnapping(b);
}

void spaceshp_building::UpdateMirror() {
    object* p = temp_block_obj.get();
    object* m = temp_mirror_block_obj.get();
    if (!p || !m) return;
    const part_pose twin = MirrorPose(ShipPose(*p), mirror_axies);
    m->set_local_position(twin.position);
    m->set_local_rotation(twin.rotation);
    m->set_local_scale(twin.scale);
}

// Turns the preview, and the twin if there is one, into placed parts. The preview stays where it
// is, so the same part can be placed again. Ingredients are checked for all copies before anything
// is made and taken after; the twin is refreshed first because PlaceAt may have moved the preview
// since the last frame's update.
bool spaceshp_building::CreateObj() {
    object* preview = temp_block_obj.get();
    if (!temp_part || !preview || !temp_ship_data || !temp_ship) return false;
    const std::int32_t k = Copies();
    if (!HasIngredients(*temp_part, k)) {
        if (alerts) alerts->SetAlert(AlertType::dont_have_ingridients);
        return false;
    }
    UpdateMirror();
    std::vector<object*> copies{preview};
    if (object* m = temp_mirror_block_obj.get()) copies.push_back(m);
    for (object* c : copies) {
        auto block = std::make_shared<SpaceshipBlock>();
        block->block_type = temp_part->block_type;
        block->trs = trs_of(ShipPose(*c));
        MakePart(block);
        temp_ship_data->blocks.push_back(block);
    }
    // The last argument decides between asking and taking: HasIngredients passes false for the
    // same list and count.
    if (inv && !temp_part->ingridients.empty()) inv->FindIngridients(shared_ingredients(*temp_part), k, true);
    click();
    return true;
}

// Moves the manipulator so the preview rests on the tapped point, then places it through
// CreateObj. Point and normal are in the ship's frame. The manipulator stays at the new place even
// when CreateObj refuses for lack of ingredients.
bool spaceshp_building::PlaceAt(const vec3& ship_point, const vec3& ship_normal) {
    manipulator* m = temp_manipulator.get();
    object* preview = temp_block_obj.get();
    if (!m || !preview || !temp_part) return false;
    // Lift the preview along the normal until its box only touches the point.
    const part_pose pose = ShipPose(*preview);
    vec3 n = ship_normal;
    if (!(glm::length(n) > 1e-6f)) n = {0.0f, 1.0f, 0.0f};
    n = platform::normalized(n);
    const platform::mesh* mesh = ShipPartMesh(owner_scene(), *temp_part, context());
    const platform::bounds b =
        mesh ? mesh->get_bounds() : platform::bounds{vec3(0.0f), temp_part->size * 0.5f};
    // Takes the normal into the mesh's own axes, so the box need not be turned: for a mesh point
    // v, dot(n, R·S·v) equals dot(S·R⁻¹·n, v). The smallest such value over the box is the
    // centre's share minus the reach of the half extents, whose absolute values keep a flipped
    // part right. Example: n = (0, 1, 0), no turn, scale 1, centre 0 and half height 1 give lowest
    // = -1, so the preview goes 1 above the point.
    const vec3 along = pose.scale * (glm::inverse(pose.rotation) * n);
    const float lowest =
        glm::dot(along, b.center) -
        (std::abs(along.x) * b.extents.x + std::abs(along.y) * b.extents.y + std::abs(along.z) * b.extents.z);
    // The preview sits at the manipulator's origin (the container and the
    // preview carry no offset of their own).
    vec3 at = ship_point - n * lowest;
    // Snapping comes after the lift and can shift the part against the surface by up to a quarter
    // unit per axis: a height of 3.2 becomes 3.0.
    if (snaping) at = SnapHalf(at);
    m->owner().set_local_position(at);
    // The unsnapped position kept by the manipulator has to follow the jump, or it would still
    // describe the old place.
    m->temp_move_vector = at;
    return CreateObj();
}

void spaceshp_building::CancelCreateObject() {
    click();
    DestroyPlacing();
    RestoreAllPainted();
    temp_selected_objs.clear();
    window = ship_editor_window::part_select;
    state = ShipEditorState::wait;
}

// --- deleting ------------------------------------------------------------------------------------------

void spaceshp_building::OpenDeletion() {
    click();
    window = ship_editor_window::block_deleting;
    state = ShipEditorState::deletion;
}

// A tap on a selected part deselects it. Painting and selecting go in pairs, because
// PaintObjsToColor must see a restore between two paints of one part. can_delete guards deletion
// only; the edition list also keeps the world pose at selection, for Reset.
void spaceshp_building::TogglePart(ship_part_info& part) {
    if (state == ShipEditorState::deletion) {
        if (!part.can_delete) return;
        const auto it =
            std::ranges::find_if(temp_selected_objs, [&](const auto& w) { return w.get() == &part; });
        if (it != temp_selected_objs.end()) {
            temp_selected_objs.erase(it);
            PaintObjsToColor(part, nullptr, true);
        } else {
            temp_selected_objs.emplace_back(&part);
            PaintObjsToColor(part, m_delete_material.get(), false);
        }
    } else if (state == ShipEditorState::edition) {
        const auto it = std::ranges::find_if(
            edit_selected_objs, [&](const EditionObjSelection& e) { return e.obj.get() == &part; });
        if (it != edit_selected_objs.end()) {
            edit_selected_objs.erase(it);
            PaintObjsToColor(part, nullptr, true);
        } else {
            edit_selected_objs.push_back({&part, part.owner().position(), part.owner().rotation()});
            PaintObjsToColor(part, m_delete_material.get(), false);
        }
    }
}

void spaceshp_building::DeleteSelectedObjects() {
    click();
    for (auto it = temp_selected_objs.rbegin(); it != temp_selected_objs.rend(); ++it) {
        ship_part_info* p = it->get();
        if (!p) continue;
        // Matches by pointer, so two parts of equal type and pose stay separate entries and only
        // this one goes.
        if (temp_ship_data) std::erase(temp_ship_data->blocks, p->block);
        // Drops the part's entry from painted_objects while the part still exists, since the
        // lookup goes by its address.
        PaintObjsToColor(*p, nullptr, true);
        owner_scene().destroy(p->owner());
    }
    temp_selected_objs.clear();
}

void spaceshp_building::CloseDeletion() {
    click();
    window = ship_editor_window::part_select;
    state = ShipEditorState::wait;
    for (const auto& w : temp_selected_objs)
        if (ship_part_info* p = w.get()) PaintObjsToColor(*p, nullptr, true);
    temp_selected_objs.clear();
}

// --- moving and turning placed parts ---------------------------------------------------------------------

void spaceshp_building::OpenEditSelection() {
    click();
    window = ship_editor_window::block_selection;
    state = ShipEditorState::edition;
}

bool spaceshp_building::EditBlocks() {
    click();
    object* ship = temp_ship.get();
    // Parts destroyed since they were selected are dropped first: the loops below dereference each
    // entry and the average divides by their number.
    std::erase_if(edit_selected_objs, [](const EditionObjSelection& e) { return !e.obj; });
    if (edit_selected_objs.empty() || !ship) return false;
    vec3 sum(0.0f);
    for (const EditionObjSelection& e : edit_selected_objs) sum += ShipPose(e.obj->owner()).position;
    // The handles stand at the mean of the parts' positions: x of 2 and 4 give 3.
    const vec3 centre = sum / static_cast<float>(edit_selected_objs.size());
    float size = 1.0f;
    for (const EditionObjSelection& e : edit_selected_objs)
        if (const ship_part_template* t = parts ? parts->GetBlockByType(e.obj->block_type) : nullptr)
            size = std::max({size, t->size.x, t->size.y, t->size.z});
    // Unturned in the ship's frame: the handles follow the ship's axes.
    manipulator& m =
        CreateManipulator(owner_scene(), *ship, centre, platform::identity_rotation(), size, shaders);
    m.cam = main_camera;
    m.px_per_mm = px_per_mm;
    m.over_ui = over_ui;
    m.snaping = snaping;
    m.on_gizmo_move = [this](bool b) { is_gizmo_move = b; };
    temp_manipulator = &m;
    for (const EditionObjSelection& e : edit_selected_objs) e.obj->owner().set_parent(m.GetConteiner(), true);
    window = ship_editor_window::block_editing;
    // With the state at wait, Tap ignores the parts while the handles are in use;
    // edit_selected_objs stays filled, which is how EditBlocksEnd and CloseBuilding know what is
    // held.
    state = ShipEditorState::wait;
    return true;
}

void spaceshp_building::EditBlocksEnd(bool apply) {
    click();
    object* mesh = ShipMesh();
    for (const EditionObjSelection& e : edit_selected_objs) {
        ship_part_info* p = e.obj.get();
        if (!p) continue;
        object& o = p->owner();
        // The parts return to the mesh before their stored local poses are written, as those are
        // relative to it, and before the manipulator holding them is destroyed.
        if (mesh) o.set_parent(mesh, true);
        PaintObjsToColor(*p, nullptr, true);
        if (apply) {
            if (p->block) p->block->trs = trs_of(ShipPose(o));
        } else if (p->block && p->block->trs) {
            // Back exactly where the record has it: a cancel changes nothing.
            const TRS& t = *p->block->trs;
            o.set_local_position(t.GetPos());
            o.set_local_rotation(platform::normalized(t.GetRot()));
            o.set_local_scale(t.GetScale());
        } else {
            e.Reset();
        }
    }
    edit_selected_objs.clear();
    if (manipulator* m = temp_manipulator.get()) owner_scene().destroy(m->owner());
    temp_manipulator = nullptr;
    is_gizmo_move = false;
    window = ship_editor_window::part_select;
}

void spaceshp_building::CancelEditionSelection() {
    click();
    window = ship_editor_window::part_select;
    state = ShipEditorState::wait;
    for (const EditionObjSelection& e : edit_selected_objs)
        if (ship_part_info* p = e.obj.get()) PaintObjsToColor(*p, nullptr, true);
    edit_selected_objs.clear();
}

// --- leaving --------------------------------------------------------------------------------------------

void spaceshp_building::UseCurShipForFly() {
    click();
    // Keeps the record alive for on_fly, as temp_ship_data is cleared before the callbacks run.
    const std::shared_ptr<SpaceshipData> data = temp_ship_data;
    if (!data) return;
    DestroyPlacing();
    RestoreAllPainted();
    DestroyTempShip();
    temp_ship_data = nullptr;
    window = ship_editor_window::none;
    state = ShipEditorState::wait;
    // The design is current before the editor closes, so the save written
    // on closing names it.
    if (on_fly) on_fly(data);
    if (on_close) on_close();
}

void spaceshp_building::CloseBuilding() {
    click();
    // Parts still held by the manipulator go home first, where they stand.
    if (!edit_selected_objs.empty() && temp_manipulator) EditBlocksEnd(true);
    DestroyPlacing();
    RestoreAllPainted();
    temp_selected_objs.clear();
    edit_selected_objs.clear();
    window = ship_editor_window::none;
    state = ShipEditorState::wait;
    DestroyTempShip();
    const std::shared_ptr<SpaceshipData> data = std::move(temp_ship_data);
    temp_ship_data = nullptr;
    // The flying ship shows the edits of its own design at once.
    if (data && cur_ship_data && cur_ship_data() == data.get() && on_fly) on_fly(data);
    if (on_close) on_close();
}

// --- what the windows show ------------------------------------------------------------------------------

std::vector<need_row> spaceshp_building::NeedRows(const ship_part_template& t, std::int32_t copies) const {
    std::vector<need_row> rows;
    for (const Ingredient& i : t.ingridients) {
        need_row r;
        r.material = i.material;
        // The need grows with the copies, so a count of 3 for 2 copies asks for 6; a missing
        // inventory shows as 0 held.
        r.need = i.count * copies;
        r.held = inv ? inv->FindRawMaterialCount(i.material, 0, false) : 0;
        rows.push_back(r);
    }
    return rows;
}

bool spaceshp_building::HasIngredients(const ship_part_template& t, std::int32_t times) const {
    // A part with no ingredients is free even without an inventory; one that has some cannot be
    // afforded without it.
    if (t.ingridients.empty()) return true;
    return inv && inv->FindIngridients(shared_ingredients(t), times, false);
}

// --- objects ----------------------------------------------------------------------------------------------

part_pose spaceshp_building::ShipPose(const object& o) const {
    part_pose p{o.local_position(), o.local_rotation(), o.local_scale()};
    const object* ship = temp_ship.get();
    const object* mesh = ShipMesh();
    // Compose the parents' local poses up to the ship: exact for the
    // unrotated case, and independent of where the ship stands.
    for (const object* a = o.parent(); a && a != ship && a != mesh; a = a->parent()) {
        // Each step applies the parent's scale, then its rotation, then its offset. A fresh
        // preview at (0, 0, 0) under a manipulator at (0, 6.2, 0) comes out at (0, 6.2, 0).
        // Stopping at the mesh as well as the ship relies on the mesh having no local pose of its
        // own, and MakeShipBase sets none.
        p.position = a->local_rotation() * (a->local_scale() * p.position) + a->local_position();
        p.rotation = platform::normalized(a->local_rotation() * p.rotation);
        p.scale *= a->local_scale();
    }
    return p;
}

object* spaceshp_building::ShipMesh() const {
    object* s = temp_ship.get();
    return s ? s->find_child("mesh") : nullptr;
}

object* spaceshp_building::MakeShipBase() {
    object* parent = root.get();
    object& ship = owner_scene().create("ship_edit", parent ? parent : &owner());
    ship.set_layer(k_layer_ship_editor);
    // ShipMesh looks this child up by name, so the two names have to match. Stored part poses are
    // relative to it.
    object& mesh = owner_scene().create("mesh", &ship);
    mesh.set_layer(k_layer_ship_editor);
    return &ship;
}

// Returns null when there is no ship, no registry or CreateShipPart makes nothing; callers keep
// the block in the record all the same.
object* spaceshp_building::MakePart(const std::shared_ptr<SpaceshipBlock>& block) {
    object* mesh = ShipMesh();
    if (!mesh || !parts) return nullptr;
    object* o = CreateShipPart(owner_scene(), *mesh, block, context(),
                               temp_ship_data ? temp_ship_data->ship_name.value_or("") : "");
    if (o) set_layer_deep(*o, k_layer_ship_editor);
    return o;
}

object* spaceshp_building::MakePreview(const ship_part_template& t, object& parent) {
    if (!m_preview_material || !m_delete_material) {
        if (const platform::shader* lit = shaders ? shaders->find("Velmora/Lit") : nullptr) {
            m_preview_material = std::make_unique<platform::material>(*lit);
            m_preview_material->set_color("_Color", {0.45f, 0.85f, 1.0f, 1.0f});
            m_delete_material = std::make_unique<platform::material>(*lit);
            m_delete_material->set_color("_Color", {1.0f, 0.35f, 0.25f, 1.0f});
        }
    }
    // This block exists only to build the model with a neutral pose; it never enters the ship's
    // record, and CreateObj makes a new one for each placed part.
    auto block = std::make_shared<SpaceshipBlock>();
    block->block_type = t.block_type;
    block->trs = trs_of({});
    object* o = CreateShipPart(owner_scene(), parent, block, context(), "preview");
    if (!o) return nullptr;
    set_layer_deep(*o, k_layer_ship_preview);
    if (m_preview_material)
        for (platform::mesh_renderer* r : o->get_all_in_children<platform::mesh_renderer>(true))
            r->set_shared_material(m_preview_material.get());
    return o;
}

// Ends placing whatever is still there, and may be called when nothing is. The twin needs its own
// destroy because it hangs under the ship. is_gizmo_move is cleared by hand: if a manipulator went
// away in the middle of a drag without reporting its end, the camera would stay locked.
void spaceshp_building::DestroyPlacing() {
    for (platform::weak<object>* w : {&temp_mirror_block_obj, &temp_block_obj}) {
        if (object* o = w->get()) owner_scene().destroy(*o);
        *w = nullptr;
    }
    if (manipulator* m = temp_manipulator.get()) owner_scene().destroy(m->owner());
    temp_manipulator = nullptr;
    temp_part = nullptr;
    is_gizmo_move = false;
}

void spaceshp_building::DestroyTempShip() {
    if (object* s = temp_ship.get()) owner_scene().destroy(*s);
    temp_ship = nullptr;
}

// With back set, puts the noted materials back and forgets the part; otherwise notes each
// renderer's material before applying m. A part painted twice without a restore would have its
// paint noted as the original, so the two kinds of call must alternate.
void spaceshp_building::PaintObjsToColor(ship_part_info& part, platform::material* m, bool back) {
    if (back) {
        for (auto it = painted_objects.begin(); it != painted_objects.end();) {
            if (it->ship_info.get() != &part) {
                ++it;
                continue;
            }
            for (size_t i = 0; i < it->rend.size(); ++i)
                if (platform::mesh_renderer* r = it->rend[i].get()) r->set_shared_material(it->orig_mat[i]);
            it = painted_objects.erase(it);
        }
        return;
    }
    PaintedObject p;
    p.ship_info = &part;
    for (platform::mesh_renderer* r : part.owner().get_all_in_children<platform::mesh_renderer>(true)) {
        p.rend.emplace_back(r);
        p.orig_mat.push_back(r->get_material());
        if (m) r->set_shared_material(m);
    }
    painted_objects.push_back(std::move(p));
}

void spaceshp_building::RestoreAllPainted() {
    // Runs from the newest entry to the oldest, so if a renderer was noted twice the earliest
    // material is the one left on it.
    while (!painted_objects.empty()) {
        PaintedObject& p = painted_objects.back();
        for (size_t i = 0; i < p.rend.size(); ++i)
            if (platform::mesh_renderer* r = p.rend[i].get()) r->set_shared_material(p.orig_mat[i]);
        painted_objects.pop_back();
    }
}

// --- every frame ------------------------------------------------------------------------------------------

void spaceshp_building::on_update(float dt) {
    if (!IsOpen()) return;
    if (input) {
        // The order matters: the handles claim their finger first, so the camera and the taps can
        // pass it over, and is_gizmo_move is up to date for the camera.
        if (manipulator* m = temp_manipulator.get()) m->Step(*input);
        if (ship_build_cam* c = cam.get()) c->Step(*input, dt, is_gizmo_move);
        Taps();
    }
    if (state == ShipEditorState::creation) UpdateMirror();
}

void spaceshp_building::Taps() {
    const float travel = k_tap_travel_mm * px_per_mm;
    for (const platform::touch& t : input->touches()) {
        auto it = std::ranges::find_if(m_taps, [&](const tap_track& k) { return k.finger == t.finger; });
        if (t.phase == platform::touch_phase::began) {
            // A track left from an earlier touch with the same finger number is replaced, so old
            // travel does not count against the new touch.
            if (it != m_taps.end()) m_taps.erase(it);
            // Tested per finger: a finger on a button never reaches the parts behind it.
            const bool spoilt = input->claimed_by(t.finger) || (over_ui && over_ui(t.finger));
            m_taps.push_back({t.finger, t.position, spoilt});
            continue;
        }
        if (it == m_taps.end()) continue;
        // Spoiling lasts for the whole touch: a finger that strays and returns, or is claimed
        // later, makes no tap.
        if (glm::length(t.position - it->start) > travel || input->claimed_by(t.finger)) it->spoilt = true;
        if (t.phase == platform::touch_phase::canceled) {
            m_taps.erase(it);
        } else if (t.phase == platform::touch_phase::ended) {
            const bool tap = !it->spoilt;
            m_taps.erase(it);
            if (tap) Tap(t.position);
        }
    }
}

void spaceshp_building::Tap(const vec2& pixel) {
    const platform::camera* c = main_camera.get();
    platform::physics_world* world = platform::physics_world::of(owner_scene());
    object* ship = temp_ship.get();
    object* mesh = ShipMesh();
    if (!c || !world || !ship || !mesh || !input) return;
    // Objects may have moved earlier in this frame; the ray has to meet their colliders at the
    // present poses.
    world->sync_transforms();
    const vec2 screen = input->screen_size();
    // Touch y counts down from the top and the camera's up from the bottom: at a screen height of
    // 1080, y = 100 becomes 980.
    const platform::ray r = c->screen_point_to_ray({pixel.x, screen.y - pixel.y}, glm::ivec2(screen));
    const platform::layer_mask mask =
        platform::layer_bit(k_layer_ship_editor) | platform::layer_bit(k_layer_ship_preview);
    const auto hit =
        world->raycast(vec3(r.origin), r.direction, k_tap_ray, mask, platform::trigger_policy::ignore);
    if (!hit || !hit->target) return;
    if (state == ShipEditorState::creation) {
        const object* preview = temp_block_obj.get();
        const object* twin = temp_mirror_block_obj.get();
        // The preview and its twin are tested first and mean placing right there. A hit on a
        // placed part moves the preview onto it first, with the world-space hit converted to the
        // ship's frame as PlaceAt expects.
        if ((preview && (hit->target == preview || hit->target->is_descendant_of(*preview))) ||
            (twin && (hit->target == twin || hit->target->is_descendant_of(*twin)))) {
            CreateObj();
        } else if (hit->target->is_descendant_of(*mesh)) {
            PlaceAt(ship->inverse_transform_point(hit->point),
                    ship->inverse_transform_direction(hit->normal));
        }
        return;
    }
    if (state != ShipEditorState::deletion && state != ShipEditorState::edition) return;
    // The collider hit may be on a child, so the part is looked up through its parents; the check
    // against the mesh limits selection to placed parts.
    ship_part_info* part = hit->target->get_in_parent<ship_part_info>();
    if (part && part->owner().is_descendant_of(*mesh)) TogglePart(*part);
}
