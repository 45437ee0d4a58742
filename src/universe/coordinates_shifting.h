#pragma once
// Floating origin: keeps the viewer near the world origin, where floats are
// precise. When the camera rig has gone farther than dist_shift from the
// origin, the whole star system (its `space_system` root), the ship, the
// player and the camera rig are moved back together; the system root's
// offset goes into the save so a loaded game restores the same frame.
//
// Only the root and the three transforms move, never the system's objects
// one by one. The physics world sees the moved transforms at once. Main
// thread only.

#include <functional>

#include "platform/math.h"
#include "platform/scene.h"
#include "services/root_service.h"
#include "services/save_service.h"

class coordinates_shifting final : public platform::component {
public:
    platform::weak<platform::object> system_root;
    platform::weak<platform::object> target;  // the camera rig
    platform::vec3 cur_pos{0.0f};
    float dist_shift = 50000.0f;
    root_service* roots = nullptr;  // the ship, the player and the camera rig
    save_service* saves = nullptr;
    bool can_shift = false;
    // Called after every Shift with how far the world moved, for what keeps
    // world positions of its own (a ship's landing path).
    std::function<void(const platform::vec3& delta)> on_shifted;

    // At world entry: after a new game's placement (force_shift, not
    // shift_to), or after a load with the saved offset (both set).
    void Init(root_service& roots, save_service& saves, bool force_shift, bool shift_to,
              const platform::vec3& pos);

    // Moves the world by minus the ship's position: the ship ends at the
    // origin and everything else keeps its place relative to it. While on
    // foot with the viewer farther than dist_shift from the ship, the world
    // moves by minus the viewer's position instead, so the viewer, not the
    // far ship, ends near the origin. Returns the root's new position.
    platform::vec3 Shift();
    // Puts the system root at p (a loaded offset). Returns p.
    platform::vec3 ShiftTo(const platform::vec3& p);
    // Records p as the save's coordinates_pos.
    void SaveShift(const platform::vec3& p);
    // After a warp: root and camera rig at the origin, offset zero in the save.
    void ResetShift();

    void on_update(float dt) override;

private:
    void FindRoot();
    void SyncPhysics();
};
