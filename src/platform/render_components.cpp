// Components that draw or steer drawing, and the camera-relative math.

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/render.h"

namespace platform {

// ---------------------------------------------------------------------------
// Math

mat4 projection_matrix(float fov_degrees, float aspect, float near_clip, float far_clip) {
    // The clamps keep the matrix finite for degenerate settings. A far plane at or before the near
    // plane is moved to twice the near distance, so near 0.1 with far 0.05 gives far 0.2.
    const float fov = glm::radians(std::clamp(fov_degrees, 1e-3f, 179.0f));
    const float a = aspect > 0.0f && std::isfinite(aspect) ? aspect : 1.0f;
    const float n = near_clip > 0.0f ? near_clip : 1e-3f;
    const float f = far_clip > n ? far_clip : n * 2.0f;
    // GL looks down -Z in a right-handed eye space; the world looks down +Z
    // in a left-handed one. Mirroring Z here is the whole conversion; the
    // screen-space winding is unchanged, so clockwise stays the front face.
    return glm::perspectiveRH_NO(fov, a, n, f) * glm::scale(mat4(1.0f), vec3(1.0f, 1.0f, -1.0f));
}

// The subtraction happens in double and only the small difference is narrowed to float. At
// 10000000 a float moves in steps of 1, so an object 0.25 from the camera would otherwise lose its
// offset. The translation already in local_to_world is discarded; pair the result with a view
// matrix that only rotates, such as view_rotation().
mat4 camera_relative_model(const mat4& local_to_world, const dvec3& object_world, const dvec3& camera_world) {
    mat4 m = local_to_world;
    const dvec3 rel = object_world - camera_world;
    m[3] = vec4(vec3(rel), 1.0f);
    return m;
}

// log2(w + 1) times this value runs from 0 at w = 0 to 2 at the far clip, the width of GL's -1 to
// 1 depth range. A far clip of 1023 gives 2 / 10 = 0.2.
float log_depth_coefficient(float far_clip) {
    return 2.0f / std::log2(std::max(far_clip, 1.0f) + 1.0f);
}

// ---------------------------------------------------------------------------
// mesh_renderer

mesh_renderer::mesh_renderer(const mesh_renderer& other)
    : component(other), visible(other.visible), m_shared_mesh(other.m_shared_mesh) {
    // Owned resources are cloned so each renderer can change its own; shared ones still refer to
    // the same object.
    if (other.m_owned_mesh) m_owned_mesh = std::make_unique<mesh>(*other.m_owned_mesh);
    m_materials.resize(other.m_materials.size());
    for (size_t i = 0; i < other.m_materials.size(); ++i) {
        if (other.m_materials[i].owned)
            m_materials[i].owned = std::make_unique<material>(*other.m_materials[i].owned);
        m_materials[i].shared = other.m_materials[i].shared;
    }
}

// Either setter clears the other source, so at most one is set and get_mesh() has no stale mesh to
// fall back on.
void mesh_renderer::set_mesh(std::unique_ptr<mesh> m) {
    m_owned_mesh = std::move(m);
    m_shared_mesh.reset();
}

void mesh_renderer::set_shared_mesh(mesh* m) {
    m_owned_mesh.reset();
    m_shared_mesh = weak<mesh>(m);
}

mesh* mesh_renderer::get_mesh() const {
    return m_owned_mesh ? m_owned_mesh.get() : m_shared_mesh.get();
}

void mesh_renderer::set_material(std::unique_ptr<material> m, size_t slot) {
    // Growing leaves empty slots in between: setting slot 3 on an empty list creates slots 0 to 2
    // with no material.
    if (slot >= m_materials.size()) m_materials.resize(slot + 1);
    m_materials[slot].owned = std::move(m);
    m_materials[slot].shared.reset();
}

void mesh_renderer::set_shared_material(material* m, size_t slot) {
    if (slot >= m_materials.size()) m_materials.resize(slot + 1);
    m_materials[slot].owned.reset();
    m_materials[slot].shared = weak<material>(m);
}

material* mesh_renderer::get_material(size_t slot) const {
    return slot < m_materials.size() ? m_materials[slot].get() : nullptr;
}

// Copy on first use: a shared material is cloned into the slot, and later calls return that same
// clone. Edits to the shared original no longer reach this slot afterwards. Returns null for a
// slot out of range or without a material.
material* mesh_renderer::own_material(size_t slot) {
    if (slot >= m_materials.size()) return nullptr;
    slot_data& s = m_materials[slot];
    if (!s.owned) {
        if (material* shared = s.shared.get()) s.owned = std::make_unique<material>(*shared);
        s.shared.reset();
    }
    return s.owned.get();
}

void mesh_renderer::set_material_count(size_t count) {
    // Shrinking destroys the owned materials in the dropped slots.
    m_materials.resize(count);
}

// ---------------------------------------------------------------------------
// camera

dvec3 camera::world_position() const {
    return dvec3(owner().position());
}

ivec4 camera::pixel_rect(ivec2 target_size) const {
    const vec4 v = glm::clamp(viewport, vec4(0.0f), vec4(1.0f));
    // Edges are rounded rather than sizes, so neighbouring viewports meet without a gap or
    // overlap. On a target 101 wide, two halves become 0 to 51 and 51 to 101.
    const int x = int(std::lround(v.x * float(target_size.x)));
    const int y = int(std::lround(v.y * float(target_size.y)));
    const int x1 = int(std::lround(std::min(v.x + v.z, 1.0f) * float(target_size.x)));
    const int y1 = int(std::lround(std::min(v.y + v.w, 1.0f) * float(target_size.y)));
    return ivec4(x, y, std::max(x1 - x, 0), std::max(y1 - y, 0));
}

mat4 camera::projection(float aspect) const {
    return projection_matrix(fov, aspect, near_clip, far_clip);
}

mat4 camera::view_rotation() const {
    return glm::mat4_cast(glm::inverse(owner().rotation()));
}

// Returns x and y in target pixels and, in z, the distance along the camera's forward axis, which
// is negative behind it.
vec3 camera::world_to_screen_point(const dvec3& world, ivec2 screen) const {
    const ivec4 r = pixel_rect(screen);
    const float aspect = r.w > 0 ? float(r.z) / float(r.w) : 1.0f;
    const vec4 view = view_rotation() * vec4(vec3(world - world_position()), 1.0f);
    const vec4 clip = projection(aspect) * view;
    // Dividing by |w| keeps the side of a point behind the camera.
    const float w = std::max(std::abs(clip.w), 1e-6f);
    const vec2 ndc = vec2(clip) / w;
    return vec3(float(r.x) + (ndc.x * 0.5f + 0.5f) * float(r.z),
                float(r.y) + (ndc.y * 0.5f + 0.5f) * float(r.w), view.z);
}

ray camera::screen_point_to_ray(const vec2& pixel, ivec2 screen) const {
    const ivec4 r = pixel_rect(screen);
    const float aspect = r.w > 0 ? float(r.z) / float(r.w) : 1.0f;
    // Undoes the pixel mapping of world_to_screen_point(): in a rectangle 800 wide starting at 0,
    // pixel 600 gives 0.5. An empty rectangle gives 0, a ray straight ahead.
    const vec2 ndc(r.z > 0 ? (pixel.x - float(r.x)) / float(r.z) * 2.0f - 1.0f : 0.0f,
                   r.w > 0 ? (pixel.y - float(r.y)) / float(r.w) * 2.0f - 1.0f : 0.0f);
    const float t = std::tan(glm::radians(fov) * 0.5f);
    const vec3 local = glm::normalize(vec3(ndc.x * t * aspect, ndc.y * t, 1.0f));
    return ray{world_position(), owner().rotation() * local};
}

vec3 sun_light::direction() const {
    return owner().forward();
}

// ---------------------------------------------------------------------------
// particle_emitter

float particle_emitter::next_random() {
    // The seed is read at the first draw, so it can still be set after construction.
    if (!m_seeded) {
        m_state = seed;
        m_seeded = true;
    }
    // Cheap, and the same on every device.
    return float(xorshift32(m_state) >> 8) / float(1u << 24);
}

void particle_emitter::emit(int count) {
    const vec3 origin = owner().position();
    const float spread = glm::radians(std::clamp(spread_degrees, 0.0f, 180.0f));
    // A spread of 180 degrees gives -1, the full sphere; a spread of 0 gives 1, so every direction
    // is +Z.
    const float cos_min = std::cos(spread);
    for (int i = 0; i < count && int(m_particles.size()) < max_particles; ++i) {
        // Uniform over the spherical cap around +Z.
        const float cos_t = 1.0f - next_random() * (1.0f - cos_min);
        const float sin_t = std::sqrt(std::max(0.0f, 1.0f - cos_t * cos_t));
        // Each particle takes two draws in a fixed order; changing that changes the pattern a
        // given seed produces.
        const float phi = next_random() * 6.2831853f;
        const vec3 local(sin_t * std::cos(phi), sin_t * std::sin(phi), cos_t);
        particle p;
        p.position = origin;
        p.velocity = owner().transform_direction(local) * speed;
        p.lifetime = std::max(lifetime, 1e-3f);
        m_particles.push_back(p);
    }
}

void particle_emitter::on_update(float dt) {
    // Written as a negation so that NaN is rejected too.
    if (!(dt > 0.0f)) return;
    for (particle& p : m_particles) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    // Expired particles go before new ones are emitted, which frees room under max_particles.
    std::erase_if(m_particles, [](const particle& p) { return p.age >= p.lifetime; });
    if (emitting && rate > 0.0f) {
        // The fraction is carried between updates. At rate 30 and dt 0.016 the sum goes 0.48,
        // 0.96, 1.44: the third update emits one and keeps 0.44.
        m_accumulator += rate * dt;
        const int n = int(m_accumulator);
        m_accumulator -= float(n);
        emit(n);
    }
}

vec4 particle_emitter::color_at(float t) const {
    return glm::mix(start_color, end_color, std::clamp(t, 0.0f, 1.0f));
}

float particle_emitter::size_at(float t) const {
    return start_size + (end_size - start_size) * std::clamp(t, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------
// lod_group

void lod_group::add_listener(component& listener) {
    if (!dynamic_cast<lod_listener*>(&listener)) {
        log_error("lod_group::add_listener: the component does not implement lod_listener");
        return;
    }
    for (const auto& l : m_listeners)
        if (l.get() == &listener) return;
    m_listeners.emplace_back(&listener);
}

// The first match wins, so levels must run from the largest screen_height to the smallest. With
// 0.5, 0.2 and 0.05, a height of 0.3 picks level 1 and 0.01 gives -1, nothing shown.
int lod_group::choose_level(float height) const {
    for (size_t i = 0; i < levels.size(); ++i)
        if (height >= levels[i].screen_height) return int(i);
    return -1;
}

void lod_group::apply_level(int level) {
    if (level < -1 || level >= int(levels.size())) level = -1;
    if (level == m_current) return;
    m_current = level;
    // Hiding comes before showing so that an object listed in several levels ends up active.
    for (size_t i = 0; i < levels.size(); ++i)
        if (int(i) != level)
            for (const auto& o : levels[i].objects)
                if (o) o->set_active(false);
    if (level >= 0)
        for (const auto& o : levels[size_t(level)].objects)
            if (o) o->set_active(true);

    // Listeners hear only about entering or leaving the last level. With three levels, 0 to 1 is
    // silent, 1 to 2 reports shown and 2 to -1 reports hidden.
    const bool farthest = level >= 0 && level == int(levels.size()) - 1;
    if (farthest == m_farthest_shown) return;
    // Stored before the callbacks, so a listener that calls back into the group sees the new
    // state.
    m_farthest_shown = farthest;
    std::erase_if(m_listeners, [](const weak<component>& l) { return !l; });
    const auto listeners = m_listeners;  // a listener may add or remove others
    for (const auto& l : listeners) {
        auto* target = dynamic_cast<lod_listener*>(l.get());
        if (!target) continue;
        if (farthest)
            target->on_farthest_shown();
        else
            target->on_farthest_hidden();
    }
}

// Gives the share of the view height the group covers: size 2 at unit scale, distance 10 and a 90
// degree field of view give 2 / 20 = 0.1.
float lod_group::screen_height(const camera& cam) const {
    const vec3 s = glm::abs(owner().lossy_scale());
    const double world_size = double(size) * double(std::max({s.x, s.y, s.z}));
    const double d = glm::length(dvec3(owner().position()) - cam.world_position());
    const double t = std::tan(glm::radians(double(cam.fov)) * 0.5);
    if (d < 1e-9) return 1e9f;
    return float(world_size / (2.0 * d * t));
}

// ---------------------------------------------------------------------------

void spinner::on_update(float dt) {
    // Multiplying on the right turns the object about its own Y axis, not its parent's.
    owner().set_local_rotation(owner().local_rotation() *
                               glm::angleAxis(glm::radians(degrees_per_second * dt), vec3(0.0f, 1.0f, 0.0f)));
}

// emit() reads the position, speed, spread, lifetime and cap as it runs, so these must be set
// first. With emitting off, on_update() still moves and expires the burst but adds nothing to it.
object& make_burst_effect(scene& s, const vec3& at, const vec4& color, int count, float seconds) {
    object& o = s.create("burst_effect");
    o.set_position(at);
    auto& p = o.add<particle_emitter>();
    p.emitting = false;
    p.speed = 3.0f;
    p.spread_degrees = 180.0f;
    p.lifetime = 1.2f;
    p.start_size = 0.25f;
    p.end_size = 0.05f;
    p.start_color = color;
    p.end_color = vec4(color.r, color.g, color.b, 0.0f);
    p.max_particles = count;
    p.emit(count);
    s.destroy_after(o, seconds);
    return o;
}

}  // namespace platform
