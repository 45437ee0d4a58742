// Turns a scene into a frame_packet: cameras in depth order, culled and
// sorted draw lists, lines and particles expanded to camera-facing quads.
// Shared by every backend, so headless runs see the same frames.

#include <algorithm>
#include <cmath>

#include "platform/image.h"
#include "platform/log.h"
#include "platform/render.h"

namespace platform {

namespace {

// Holds non-owning pointers into the scene for the length of one build_frame call. The sun and
// settings pointers stay null when the scene has no active one.
struct gathered {
    std::vector<camera*> cameras;
    std::vector<lod_group*> lods;
    std::vector<mesh_renderer*> renderers;
    std::vector<line_renderer*> lines;
    std::vector<particle_emitter*> emitters;
    const sun_light* sun = nullptr;
    const render_settings* settings = nullptr;
};

// Visits a parent before its children. An inactive object ends the descent, so its children are
// skipped even if they are active themselves.
template <class Fn>
void walk_active(object& o, const Fn& fn) {
    if (!o.active_self()) return;
    fn(o);
    for (object* c : o.children()) walk_active(*c, fn);
}

void gather_steering(scene& s, gathered& g) {
    for (object* root : s.roots()) {
        walk_active(*root, [&](object& o) {
            for (const auto& c : o.components()) {
                if (!c->enabled()) continue;
                component* p = c;
                if (auto* cam = dynamic_cast<camera*>(p))
                    g.cameras.push_back(cam);
                else if (auto* lod = dynamic_cast<lod_group*>(p))
                    g.lods.push_back(lod);
                else if (auto* sun = dynamic_cast<sun_light*>(p)) {
                    // The first sun in walk order wins and later ones are ignored; the settings
                    // below follow the same rule.
                    if (!g.sun) g.sun = sun;
                } else if (auto* rs = dynamic_cast<render_settings*>(p)) {
                    if (!g.settings) g.settings = rs;
                }
            }
        });
    }
}

// Line and emitter order here becomes their draw order, since neither is sorted later. For mesh
// renderers it only breaks ties in the stable sorts.
void gather_drawables(scene& s, gathered& g) {
    for (object* root : s.roots()) {
        walk_active(*root, [&](object& o) {
            for (const auto& c : o.components()) {
                if (!c->enabled()) continue;
                component* p = c;
                if (auto* r = dynamic_cast<mesh_renderer*>(p))
                    g.renderers.push_back(r);
                else if (auto* l = dynamic_cast<line_renderer*>(p))
                    g.lines.push_back(l);
                else if (auto* e = dynamic_cast<particle_emitter*>(p))
                    g.emitters.push_back(e);
            }
        });
    }
}

// The range test comes before the shift because shifting by a negative or too large count is
// undefined. A layer outside 0 to 31 is seen by no camera. A mask of 5 (binary 101) shows layers 0
// and 2 but not 1.
bool sees(const camera& cam, const object& o) {
    const int layer = o.layer();
    return layer >= 0 && layer < 32 && ((cam.culling_mask >> layer) & 1u) != 0;
}

// Six planes whose normals point inward, taken from the rows of the view-projection matrix. They
// live in the space that matrix maps from, which is camera-relative here.
struct frustum {
    vec4 planes[6];
    explicit frustum(const mat4& vp) {
        // glm stores columns, so a row is picked out as element i of the four columns.
        const auto row = [&](int i) { return vec4(vp[0][i], vp[1][i], vp[2][i], vp[3][i]); };
        // Clip space keeps -w <= x <= w. The left half of that, x + w >= 0, is row 3 plus row 0
        // applied to the point; the other five planes follow the same pattern.
        planes[0] = row(3) + row(0);
        planes[1] = row(3) - row(0);
        planes[2] = row(3) + row(1);
        planes[3] = row(3) - row(1);
        planes[4] = row(3) + row(2);
        planes[5] = row(3) - row(2);
        for (vec4& p : planes) {
            const float len = glm::length(vec3(p));
            // Unit normals turn the plane equation into a real distance that can be compared with
            // a radius. A zero normal is left alone to avoid dividing by zero.
            if (len > 0.0f) p /= len;
        }
    }
    // Conservative test: a sphere 3 behind a plane with radius 2 is out, one 1 behind is kept.
    // Near a corner it may keep a sphere that is not visible, but it does not drop one that
    // touches the frustum.
    bool outside(const vec3& center, float radius) const {
        for (const vec4& p : planes)
            if (glm::dot(vec3(p), center) + p.w < -radius) return true;
        return false;
    }
};

// Splits the quad along the diagonal from corner 0 to corner 2, giving six vertices. The corners
// must therefore be passed in order round the edge.
void push_quad(std::vector<sprite_vertex>& out, const sprite_vertex (&q)[4]) {
    out.insert(out.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
}

void build_lines(const gathered& g, camera_pass& pass) {
    for (const line_renderer* l : g.lines) {
        if (!sees(*pass.cam, l->owner()) || l->points.size() < 2) continue;
        std::vector<vec3> rel;
        rel.reserve(l->points.size() + 1);
        for (const vec3& p : l->points) {
            const vec3 w = l->world_space ? p : l->owner().transform_point(p);
            // The subtraction runs in double and only the small difference is narrowed to float,
            // which keeps precision when the camera is far from the world origin.
            rel.push_back(vec3(dvec3(w) - pass.position));
        }
        // Repeating the first point closes the loop: 4 points become 5 entries and 4 segments.
        if (l->loop) rel.push_back(rel.front());
        const size_t n = rel.size();
        for (size_t i = 0; i + 1 < n; ++i) {
            // n is at least 2 here, so the divisor is not zero. With 3 entries the segments cover
            // 0 to 0.5 and 0.5 to 1, by point count and not by length.
            const float t0 = float(i) / float(n - 1), t1 = float(i + 1) / float(n - 1);
            const vec3 a = rel[i], b = rel[i + 1];
            const vec3 d = b - a;
            // The ribbon faces the camera, which sits at the origin.
            vec3 side = glm::cross(d, -(a + b) * 0.5f);
            const float len = glm::length(side);
            // The cross product vanishes when the segment has no length or points straight at the
            // camera. Written as a negated test, it also skips NaN.
            if (!(len > 1e-12f)) continue;
            side /= len;
            // Halved because the ribbon extends to both sides. From 0.4 to 0.2 the width at t =
            // 0.5 is 0.3, so each edge moves by 0.15.
            const float w0 = glm::mix(l->start_width, l->end_width, t0) * 0.5f;
            const float w1 = glm::mix(l->start_width, l->end_width, t1) * 0.5f;
            const vec4 c0 = glm::mix(l->start_color, l->end_color, t0);
            const vec4 c1 = glm::mix(l->start_color, l->end_color, t1);
            const sprite_vertex q[4] = {{a - side * w0, {0, 0}, c0},
                                        {a + side * w0, {0, 1}, c0},
                                        {b + side * w1, {1, 1}, c1},
                                        {b - side * w1, {1, 0}, c1}};
            push_quad(pass.lines, q);
        }
    }
}

void build_particles(const gathered& g, camera_pass& pass) {
    // The quads share the camera's right and up axes, so they lie parallel to the image plane and
    // roll with the camera.
    const quat rot = pass.cam->owner().rotation();
    const vec3 right = rot * vec3(1, 0, 0);
    const vec3 up = rot * vec3(0, 1, 0);
    for (const particle_emitter* e : g.emitters) {
        if (!sees(*pass.cam, e->owner())) continue;
        auto& out = e->additive ? pass.particles_additive : pass.particles_alpha;
        for (const particle& p : e->particles()) {
            const float t = p.age / p.lifetime;
            const float h = e->size_at(t) * 0.5f;
            const vec4 c = e->color_at(t);
            const vec3 center = vec3(dvec3(p.position) - pass.position);
            const sprite_vertex q[4] = {{center + (-right - up) * h, {0, 0}, c},
                                        {center + (-right + up) * h, {0, 1}, c},
                                        {center + (right + up) * h, {1, 1}, c},
                                        {center + (right - up) * h, {1, 0}, c}};
            push_quad(out, q);
        }
    }
}

}  // namespace

renderer::~renderer() = default;

// Returns loading errors and compile failures in one list. Loading goes first so that the backend
// has the new shaders to compile.
std::vector<std::string> renderer::load_shaders(const std::filesystem::path& folder) {
    auto errors = m_shaders.load_directory(folder);
    for (const auto& e : errors) log_error(e);
    // The backend logs its own failures as it meets them.
    for (std::string& e : compile_shaders()) errors.push_back(std::move(e));
    return errors;
}

// Rebuilds the packet and the statistics from nothing. The packet holds raw pointers to cameras,
// meshes and materials, so it has to be drawn before the scene changes or frees them.
void renderer::build_frame(scene& s) {
    m_frame = frame_packet{};
    m_frame.screen = screen_size();
    m_frame.time = float(s.time().time);

    gathered g;
    gather_steering(s, g);
    // Lower depth draws first, so a higher one lands on top. Stability keeps cameras of equal
    // depth in hierarchy order.
    std::stable_sort(g.cameras.begin(), g.cameras.end(),
                     [](const camera* a, const camera* b) { return a->depth < b->depth; });

    if (g.sun) {
        m_frame.light.direction = g.sun->direction();
        m_frame.light.color = g.sun->color * g.sun->intensity;
        m_frame.light.ambient = g.sun->ambient;
    } else {
        m_frame.light.color = vec3(0.0f);
        m_frame.light.ambient = vec3(0.5f);
    }
    if (g.settings) {
        // Shade scales sunlight but leaves the ambient part as it is; a setting of 1.5 acts as 1.
        m_frame.light.color *= std::clamp(g.settings->sun_shade, 0.0f, 1.0f);
        m_frame.fog = g.settings->fog;
        m_frame.sky = g.settings->sky;
    }

    // Levels of detail change what is active, so they go before the drawables.
    for (lod_group* lod : g.lods) {
        // The first camera in depth order that sees the group picks the level for all passes. A
        // group that no camera sees keeps its current level.
        const camera* judge = nullptr;
        for (const camera* c : g.cameras)
            if (sees(*c, lod->owner())) {
                judge = c;
                break;
            }
        if (judge) lod->apply_level(lod->choose_level(lod->screen_height(*judge)));
    }
    gather_drawables(s, g);

    for (const camera* cam : g.cameras) {
        camera_pass pass;
        pass.cam = cam;
        pass.target = cam->target.get();
        pass.target_size = pass.target ? ivec2(pass.target->width(), pass.target->height()) : m_frame.screen;
        pass.viewport = cam->pixel_rect(pass.target_size);
        // An empty viewport has nothing to draw and would divide by zero in the aspect ratio
        // below.
        if (pass.viewport.z <= 0 || pass.viewport.w <= 0) continue;
        pass.clear = cam->clear;
        pass.clear_color = cam->clear_color;
        pass.position = cam->world_position();
        // Rotation only: positions are made relative to pass.position beforehand, so the view
        // needs no translation.
        pass.view = cam->view_rotation();
        pass.projection = cam->projection(float(pass.viewport.z) / float(pass.viewport.w));
        pass.near_clip = cam->near_clip;
        pass.far_clip = cam->far_clip;
        const frustum fr(pass.projection * pass.view);

        for (const mesh_renderer* r : g.renderers) {
            if (!r->visible || !sees(*cam, r->owner())) continue;
            const mesh* m = r->get_mesh();
            if (!m || !m->drawable()) continue;
            const object& o = r->owner();
            const mat4 model = camera_relative_model(o.local_to_world(), dvec3(o.position()), pass.position);
            const bounds& b = m->get_bounds();
            const vec3 center = vec3(model * vec4(b.center, 1.0f));
            // The largest axis scale keeps the sphere around the box when scaling is uneven.
            // Extents (3, 4, 0) have length 5, and scales 1, 2, 1 give radius 10.
            const float scale = std::max(
                {glm::length(vec3(model[0])), glm::length(vec3(model[1])), glm::length(vec3(model[2]))});
            const float radius = glm::length(b.extents) * scale;
            if (fr.outside(center, radius)) {
                ++pass.culled;
                continue;
            }
            // A negative determinant means an odd number of mirrored axes, which reverses triangle
            // winding. Two mirrored axes cancel out.
            const bool mirrored = glm::determinant(mat3(model)) < 0.0f;
            // Each usable material yields its own item for the whole mesh, so two materials draw
            // the mesh twice.
            for (size_t i = 0; i < r->material_count(); ++i) {
                const material* mat = r->get_material(i);
                if (!mat || !mat->get_shader()) continue;
                draw_item d{m, mat, model, glm::length(center), mat->render_queue(), mirrored, &o};
                (d.queue >= k_queue_transparent ? pass.transparent : pass.opaque).push_back(d);
            }
        }
        // Near to far within a queue, so the depth test can reject hidden pixels early.
        std::stable_sort(pass.opaque.begin(), pass.opaque.end(), [](const draw_item& a, const draw_item& b) {
            return a.queue != b.queue ? a.queue < b.queue : a.distance < b.distance;
        });
        std::stable_sort(pass.transparent.begin(), pass.transparent.end(),
                         [](const draw_item& a, const draw_item& b) {
                             // Far to near within a queue, because blending needs what lies behind
                             // to be drawn already.
                             return a.queue != b.queue ? a.queue < b.queue : a.distance > b.distance;
                         });
        build_lines(g, pass);
        build_particles(g, pass);
        m_frame.passes.push_back(std::move(pass));
    }

    // Counted from the packet, so the numbers do not depend on what a backend skips while drawing.
    m_stats = render_stats{};
    for (const camera_pass& p : m_frame.passes) {
        ++m_stats.passes;
        m_stats.culled += p.culled;
        for (const auto* list : {&p.opaque, &p.transparent})
            for (const draw_item& d : *list) {
                ++m_stats.draws;
                m_stats.triangles += int(d.m->triangle_count());
            }
        for (const auto* list : {&p.lines, &p.particles_alpha, &p.particles_additive}) {
            if (!list->empty()) ++m_stats.draws;
            // Three vertices make a triangle, so one quad of six vertices adds 2. A non-empty
            // sprite list counts as a single draw.
            m_stats.triangles += int(list->size() / 3);
        }
    }
}

void renderer::render(scene& s) {
    build_frame(s);
    draw(m_frame);
    if (m_overlay) run_overlay(m_overlay);
    // Runs after the overlay, so the picture includes it.
    if (m_screenshot) {
        const std::filesystem::path path = std::move(*m_screenshot);
        // The request is cleared before the attempt, so a failed capture is not retried on the
        // next frame.
        m_screenshot.reset();
        image img;
        std::string error;
        bool ok = capture(img);
        if (!ok)
            error = cat("the ", backend_name(), " renderer has no pixels to read");
        else
            ok = write_png(img, path, &error);
        if (ok)
            log_info(cat("screenshot written to ", path.string()));
        else
            log_error(cat("screenshot ", path.string(), ": ", error));
        m_screenshot_result = ok;
    }
}

}  // namespace platform
