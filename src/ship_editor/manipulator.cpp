/*
 * Turns touches on a set of 3D handles into moves and turns of the object that carries them. Step
 * is the driver: while waiting it looks for a new touch on a handle and starts a drag, and on
 * later calls it feeds that finger's position to DragMove or DragTurn until the finger lifts or is
 * lost. The drag works by projecting the handle's direction onto the screen and measuring finger
 * travel along it. CreateManipulator builds the handles, and their orientation is what that
 * projection relies on.
 */
#include "ship_editor/manipulator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/log.h"

using platform::object;
using platform::quat;
using platform::vec2;
using platform::vec3;

namespace {

// The handle meshes, kept with the manipulator that draws them.
class handle_meshes final : public platform::component {
public:
    // Owned here and lent to the renderers as a raw pointer, so it has to outlive the handles that
    // draw it.
    std::unique_ptr<platform::mesh> cube;
};

// Touch y counts down from the top, the camera's from the bottom: on a screen 1080 high, y 100
// becomes 980.
platform::vec2 bottom_left(const vec2& pixel, vec2 screen) {
    return {pixel.x, screen.y - pixel.y};
}

// Without the shader or the mesh the handle gets no renderer, but its collider still lets it be
// picked.
void dress(object& o, const handle_meshes* looks, const platform::shader_registry* shaders,
           const platform::vec4& colour) {
    const platform::shader* unlit = shaders ? shaders->find("Velmora/Unlit") : nullptr;
    if (!looks || !unlit) return;
    auto& r = o.add<platform::mesh_renderer>();
    r.set_shared_mesh(looks->cube.get());
    auto m = std::make_unique<platform::material>(*unlit);
    m->set_color("_Color", colour);
    r.set_material(std::move(m));
}

}  // namespace

// Only yr is negative. The same vector places the knob's tangent in CreateManipulator and becomes
// the turning axis in StartDrag, so the two must keep the same sign.
vec3 anhor_axis::GetAxis() const {
    switch (axis) {
        case MonipulatorAxis::x:
        case MonipulatorAxis::xr:
            return {1.0f, 0.0f, 0.0f};
        case MonipulatorAxis::y:
            return {0.0f, 1.0f, 0.0f};
        case MonipulatorAxis::yr:
            return {0.0f, -1.0f, 0.0f};
        case MonipulatorAxis::z:
        case MonipulatorAxis::zr:
            return {0.0f, 0.0f, 1.0f};
    }
    return vec3(0.0f);
}

void manipulator::on_create() {
    m_conteiner = owner().find_child("conteiner");
    m_move = owner().find_child("move");
    m_rotate = owner().find_child("rotate");
}

// Shows one handle group and hides the other. Any other state is ignored, and a drag in progress
// keeps its own state.
void manipulator::SwitchMode(ManipulatorState s) {
    if (s != ManipulatorState::move && s != ManipulatorState::rotate) return;
    if (object* m = m_move.get()) m->set_active(s == ManipulatorState::move);
    if (object* r = m_rotate.get()) r->set_active(s == ManipulatorState::rotate);
}

object* manipulator::GetConteiner() {
    if (!m_conteiner) m_conteiner = owner().find_child("conteiner");
    return m_conteiner.get();
}

anhor_axis* manipulator::Pick(const vec2& pixel, vec2 screen) const {
    const platform::camera* c = cam.get();
    platform::physics_world* world = platform::physics_world::of(owner_scene());
    if (!c || !world) return nullptr;
    // Handles may have moved since the last physics step; the ray must meet them where they are
    // now.
    world->sync_transforms();
    const platform::ray r = c->screen_point_to_ray(bottom_left(pixel, screen), glm::ivec2(screen));
    // The handle colliders are triggers, so the ray has to be told to hit them.
    const auto hit =
        world->raycast(vec3(r.origin), r.direction, 1000.0f, up_layer, platform::trigger_policy::collide);
    if (!hit || !hit->target) return nullptr;
    anhor_axis* h = hit->target->get<anhor_axis>();
    // Another manipulator's handles can lie under the ray too; only those below this owner count.
    return h && h->owner().is_descendant_of(owner()) ? h : nullptr;
}

// Which way on the screen dragging this handle counts as positive: along a
// move handle's axis, along a rotate knob's tangent (its up axis).
vec2 manipulator::handle_direction(const anhor_axis& h, vec2 screen) const {
    const platform::camera* c = cam.get();
    if (!c) return vec2(0.0f);
    const bool turn =
        h.axis == MonipulatorAxis::xr || h.axis == MonipulatorAxis::yr || h.axis == MonipulatorAxis::zr;
    const object& o = h.owner();
    const vec3 along = turn ? o.up() : o.forward();
    const glm::ivec2 px(screen);
    const vec3 a = c->world_to_screen_point(platform::dvec3(o.position()), px);
    const vec3 b = c->world_to_screen_point(platform::dvec3(o.position() + along * 3.0f), px);
    // Runs from the far point back to the handle, against its axis. With a at (500, 300) and b at
    // (530, 340) the result is (-0.6, -0.8).
    const vec2 d = vec2(a) - vec2(b);
    const float len = glm::length(d);
    // An axis pointing straight at the camera projects to almost no length; zero makes the drag do
    // nothing instead of dividing by it.
    return len < 1e-5f ? vec2(0.0f) : d / len;
}

void manipulator::StartDrag(anhor_axis& h, const vec2& pixel, vec2 screen, int finger_slot) {
    finger = finger_slot;
    last_mouse_pos = bottom_left(pixel, screen);
    // Holds the unsnapped position for the whole drag.
    temp_move_vector = owner().local_position();
    move_axis = h.GetAxis();
    const bool turn =
        h.axis == MonipulatorAxis::xr || h.axis == MonipulatorAxis::yr || h.axis == MonipulatorAxis::zr;
    state = turn ? ManipulatorState::rotate : ManipulatorState::move;
    // Kept for turns only: a knob's screen direction changes as it swings round, while a move
    // keeps the direction found here.
    temp_gizmo = turn ? &h : nullptr;
    rot_snap = {};
    screen_vector = handle_direction(h, screen);
    if (on_gizmo_move) on_gizmo_move(true);
}

void manipulator::DragMove(const vec2& pixel) {
    // `pixel` is already bottom-left here: Step converts once.
    const float mm = glm::dot(pixel - last_mouse_pos, screen_vector) / px_per_mm;
    // The minus cancels the reversed direction from handle_direction, so dragging along the axis
    // moves along it.
    const float d = mm * -k_move_units_per_mm * move_sens;
    last_mouse_pos = pixel;
    // The axis is in the object's own frame and the position in the parent's, hence the rotation.
    // Snapping affects only what is shown, so small steps still add up here.
    temp_move_vector += owner().local_rotation() * (move_axis * d);
    owner().set_local_position(snaping ? SnapHalf(temp_move_vector) : temp_move_vector);
}

void manipulator::DragTurn(const vec2& pixel, vec2 screen) {
    // Must come before the travel is measured; if the knob is gone, the last direction stays in
    // use.
    if (const anhor_axis* h = temp_gizmo.get()) screen_vector = handle_direction(*h, screen);
    const float d = glm::dot(pixel - last_mouse_pos, screen_vector) / px_per_mm * k_turn_degrees_per_mm;
    last_mouse_pos = pixel;
    float turn = 0.0f;
    if (!snaping)
        turn = d * rotate_sens;
    else
        turn = rot_snap.Step(d);
    // Multiplying on the right turns about the object's own axis; normalizing stops rounding
    // errors from building up over many small turns.
    if (turn != 0.0f)
        owner().set_local_rotation(
            platform::normalized(owner().local_rotation() * glm::angleAxis(glm::radians(turn), move_axis)));
}

// Leaves the object where the drag brought it, also when the touch was cancelled.
void manipulator::EndDrag() {
    state = ManipulatorState::wait;
    temp_gizmo = nullptr;
    finger = -1;
    if (on_gizmo_move) on_gizmo_move(false);
}

void manipulator::Step(platform::input_state& in) {
    const vec2 screen = in.screen_size();
    if (state == ManipulatorState::wait) {
        for (const platform::touch& t : in.touches()) {
            if (t.phase != platform::touch_phase::began || in.claimed_by(t.finger)) continue;
            if (over_ui && over_ui(t.finger)) continue;
            anhor_axis* h = Pick(t.position, screen);
            if (!h) continue;
            // Claimed before the drag starts, so other users of the input can see the finger is
            // taken.
            in.claim(t.finger, this);
            StartDrag(*h, t.position, screen, t.finger);
            break;
        }
        return;
    }
    const platform::touch* t = in.find_touch(finger);
    // A lost or cancelled finger lets go: the handle never stays dragging.
    if (!t || t->phase == platform::touch_phase::canceled) {
        EndDrag();
        return;
    }
    const vec2 p = bottom_left(t->position, screen);
    if (p != last_mouse_pos) {
        if (state == ManipulatorState::move)
            DragMove(p);
        else
            DragTurn(p, screen);
    }
    // Checked after the move, so the last stretch before lifting still counts.
    if (t->phase == platform::touch_phase::ended) EndDrag();
}

manipulator& CreateManipulator(platform::scene& s, object& parent, const vec3& local_pos,
                               const quat& local_rot, float size, const platform::shader_registry* shaders) {
    object& o = s.create("manipulator", &parent);
    o.set_local_position(local_pos);
    o.set_local_rotation(local_rot);
    handle_meshes* looks = nullptr;
    if (shaders && shaders->find("Velmora/Unlit")) {
        looks = &o.add<handle_meshes>();
        looks->cube = platform::mesh::make_cube(1.0f);
    }
    s.create("conteiner", &o);
    object& move = s.create("move", &o);
    object& rotate = s.create("rotate", &o);
    rotate.set_active(false);
    // Both have floors for small sizes: size 10 gives length 9 and thickness 0.8, size 1 gives 0.9
    // and 0.2.
    const float len = std::max(size, 1.0f) * 0.9f, thick = std::max(size * 0.08f, 0.2f);
    const platform::vec4 colours[] = {
        {0.95f, 0.25f, 0.2f, 1.0f}, {0.3f, 0.9f, 0.3f, 1.0f}, {0.25f, 0.5f, 1.0f, 1.0f}};
    const vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Each is perpendicular to its axis, as look_rotation and the cross product below need; it
    // also sets where the knob sits.
    const vec3 ups[] = {{0, 1, 0}, {0, 0, 1}, {0, 1, 0}};
    const MonipulatorAxis moves[] = {MonipulatorAxis::x, MonipulatorAxis::y, MonipulatorAxis::z};
    const MonipulatorAxis turns[] = {MonipulatorAxis::xr, MonipulatorAxis::yr, MonipulatorAxis::zr};
    for (int i = 0; i < 3; ++i) {
        // A move handle: a bar along its axis with its forward on the axis.
        object& h = s.create(platform::cat("axis_", i), &move);
        h.set_layer(k_layer_handles);
        h.set_local_position(axes[i] * (len * 0.5f + thick));
        h.set_local_rotation(platform::look_rotation(axes[i], ups[i]));
        h.set_local_scale({thick, thick, len});
        h.add<platform::box_collider>(vec3(2.0f, 2.0f, 1.0f))
            .set_trigger(true);  // twice as thick: easy to hit
        h.add<anhor_axis>().axis = moves[i];
        dress(h, looks, shaders, colours[i]);
        // A rotate knob: on the circle round its axis, its up along the
        // circle the way a drag turns it, so the knob follows the finger.
        object& k = s.create(platform::cat("turn_", i), &rotate);
        k.set_layer(k_layer_handles);
        const vec3 off = ups[i] * len;
        auto& a = k.add<anhor_axis>();
        // Set before GetAxis is called on the next line, which reads it.
        a.axis = turns[i];
        // A positive turn carries the knob against this tangent, matching the reversed direction
        // in handle_direction. The x knob sits on +y with tangent -z, and a positive turn takes it
        // toward +z.
        const vec3 tangent = platform::normalized(glm::cross(off, a.GetAxis()));
        k.set_local_position(off);
        k.set_local_rotation(platform::look_rotation(platform::normalized(off), tangent));
        k.set_local_scale(vec3(thick * 2.5f));
        k.add<platform::box_collider>(vec3(1.6f)).set_trigger(true);
        dress(k, looks, shaders, colours[i]);
    }
    // Added last, so the children that on_create looks up already exist.
    return o.add<manipulator>();
}
