#pragma once
// The part manipulator: handles with which the player moves and turns what
// the ship editor puts into its child "conteiner" (the preview of a part
// being placed, or a group of placed parts). The manipulator is a child of
// the ship being edited, so its local pose is in the ship's own frame and
// snapping follows the ship's grid, not the world's.
//
// A finger that begins on a handle (and not over the UI) drags it until it
// lifts or is cancelled. Drags are measured in millimetres of finger
// travel, so a part moves as far under the finger on every screen density.
// Main thread only.

#include <cstdint>
#include <functional>

#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "ship_editor/snapping.h"

enum class ManipulatorState : std::int32_t { wait, move, rotate };
enum class MonipulatorAxis : std::int32_t { x, y, z, xr, yr, zr };

// The layer of the handle colliders (the manipulator's `up_layer`).
inline constexpr int k_layer_handles = 17;

// Ship units per millimetre of drag along a move handle, and degrees per
// millimetre along a rotate handle (before move_sens / rotate_sens).
inline constexpr float k_move_units_per_mm = 0.25f;
inline constexpr float k_turn_degrees_per_mm = 4.0f;

// Marks a handle: the axis it stands for.
class anhor_axis final : public platform::component {
public:
    MonipulatorAxis axis = MonipulatorAxis::x;
    // x, xr: (1, 0, 0); y: (0, 1, 0); yr: (0, -1, 0); z, zr: (0, 0, 1).
    platform::vec3 GetAxis() const;
};

class manipulator final : public platform::component {
public:
    ManipulatorState state = ManipulatorState::wait;
    float move_sens = 1.0f;
    float rotate_sens = 1.0f;
    bool snaping = true;
    platform::layer_mask up_layer = platform::layer_bit(k_layer_handles);
    float px_per_mm = 160.0f / 25.4f;  // the display's density
    platform::weak<platform::camera> cam;
    // Whether a finger lies over the UI (ui::is_over_ui in the game).
    std::function<bool(int finger)> over_ui;
    // The editor's is_gizmo_move: true while a handle is dragged.
    std::function<void(bool)> on_gizmo_move;

    // Drag state.
    int finger = -1;  // the finger dragging, -1 none
    platform::vec2 last_mouse_pos{0.0f};
    platform::vec2 screen_vector{0.0f};
    platform::vec3 move_axis{0.0f};
    platform::vec3 temp_move_vector{0.0f};  // unsnapped position in the parent's frame
    platform::weak<anhor_axis> temp_gizmo;
    turn_snap rot_snap;

    void on_create() override;
    // rotate: only the rotate handles show; move: only the move handles.
    void SwitchMode(ManipulatorState s);
    ManipulatorState GetState() const { return state; }
    void SetSnapping(bool b) { snaping = b; }
    platform::object* GetConteiner();

    // One frame of touches; the editor calls it before its taps and camera,
    // and a finger the manipulator takes is claimed so they leave it alone.
    void Step(platform::input_state& in);

    // The handle under a screen point (pixels, top-left origin), or null.
    anhor_axis* Pick(const platform::vec2& pixel, platform::vec2 screen) const;
    void StartDrag(anhor_axis& h, const platform::vec2& pixel, platform::vec2 screen, int finger_slot);
    void DragMove(const platform::vec2& pixel);
    void DragTurn(const platform::vec2& pixel, platform::vec2 screen);
    void EndDrag();

private:
    platform::vec2 handle_direction(const anhor_axis& h, platform::vec2 screen) const;
    platform::weak<platform::object> m_conteiner, m_move, m_rotate;
};

// A manipulator under `parent` at a local pose, its handles sized for parts
// of about `size` units; drawn only with shaders.
manipulator& CreateManipulator(platform::scene& s, platform::object& parent, const platform::vec3& local_pos,
                               const platform::quat& local_rot, float size,
                               const platform::shader_registry* shaders);
