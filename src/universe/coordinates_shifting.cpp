/*
 * Pulls the world back when the camera rig strays too far and records where the system root ends
 * up. Init supplies the services and the rig and must run first, since on_update does nothing
 * until can_shift is set. Each move changes transforms, then syncs physics, then saves the root's
 * position.
 */
#include "universe/coordinates_shifting.h"

#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/log.h"
#include "platform/physics.h"
#include "save/save_records.h"
#include "universe/gen_planets.h"

namespace {

// Moves each object by delta once; one that hangs below another of the set
// moves with it (a rig parented to the ship must not move twice).
void move_all_by(std::initializer_list<platform::object*> objects, const platform::vec3& delta) {
    std::vector<platform::vec3> targets;
    // Targets are taken before anything moves, so an object listed twice is not shifted by twice
    // delta. A null still fills a slot, which keeps the indices in step.
    for (platform::object* o : objects) targets.push_back(o ? o->position() + delta : platform::vec3(0.0f));
    size_t i = 0;
    for (platform::object* o : objects) {
        const size_t at = i++;
        if (!o) continue;
        bool carried = false;
        for (platform::object* other : objects) {
            if (other && other != o && o->is_descendant_of(*other)) carried = true;
        }
        if (!carried) o->set_position(targets[at]);
    }
}

}  // namespace

void coordinates_shifting::FindRoot() {
    if (planets_root* r = owner_scene().find_first<planets_root>()) system_root = &r->owner();
}

void coordinates_shifting::SyncPhysics() {
    if (platform::physics_world* w = platform::physics_world::of(owner_scene())) w->sync_transforms();
}

void coordinates_shifting::Init(root_service& r, save_service& s, bool force_shift, bool shift_to,
                                const platform::vec3& pos) {
    roots = &r;
    saves = &s;
    target = r.GetCameraRig();
    can_shift = true;
    FindRoot();
    if (force_shift) {
        if (shift_to)
            ShiftTo(pos);
        else
            Shift();
    }
}

platform::vec3 coordinates_shifting::Shift() {
    platform::object* ship = roots ? roots->GetCurShip() : nullptr;
    platform::object* player = roots ? roots->GetPlayer() : nullptr;
    platform::object* rig = target.get();
    platform::vec3 s = ship ? ship->position() : (rig ? rig->position() : platform::vec3(0.0f));
    // If the ship were the base here, the rig would stay beyond dist_shift and trip on_update
    // again next frame. With the rig at x 60010 and the ship at 60000, the ship stays the base and
    // the rig ends at 10.
    if (player && rig && glm::distance(rig->position(), s) > dist_shift) s = rig->position();

    cur_pos = s;
    if (!system_root) FindRoot();
    platform::object* root = system_root.get();
    // The rig keeps its offset from the ship rather than snapping onto it.
    move_all_by({player, root, ship, rig}, -s);
    SyncPhysics();
    if (on_shifted) on_shifted(-s);
    // The root's position carries earlier shifts too, while s is only this one: a root at -60000
    // moved by -55000 saves -115000.
    const platform::vec3 root_pos = root ? root->position() : -s;
    SaveShift(root_pos);
    return root_pos;
}

// Sets only the root and does not call on_shifted. cur_pos becomes the root's new place, whereas
// Shift stores the base position from before the move.
platform::vec3 coordinates_shifting::ShiftTo(const platform::vec3& p) {
    cur_pos = p;
    if (!system_root) FindRoot();
    if (platform::object* root = system_root.get()) root->set_position(p);
    SyncPhysics();
    SaveShift(p);
    return p;
}

void coordinates_shifting::SaveShift(const platform::vec3& p) {
    GameSave* save = saves ? saves->GetGameSave() : nullptr;
    if (!save) return;
    // A save without a ship state gets one here, so the offset has somewhere to go.
    if (!save->spaceship_state) save->spaceship_state = std::make_shared<CurSpaceshipState>();
    save->spaceship_state->coordinates_pos = std::make_shared<TRS>(p);
}

void coordinates_shifting::ResetShift() {
    cur_pos = platform::vec3(0.0f);
    if (!system_root) FindRoot();
    if (platform::object* root = system_root.get()) root->set_position(platform::vec3(0.0f));
    if (platform::object* rig = target.get()) rig->set_position(platform::vec3(0.0f));
    SyncPhysics();
    SaveShift(platform::vec3(0.0f));
}

void coordinates_shifting::on_update(float /*dt*/) {
    if (!can_shift) return;
    const platform::object* rig = target.get();
    if (!rig) return;
    if (glm::length(rig->position()) > dist_shift) Shift();
}
