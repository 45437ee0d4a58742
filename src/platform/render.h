#pragma once
// Rendering: resources (meshes, textures, shaders, materials), the components
// that draw (mesh_renderer, camera, sun_light, render_settings, line_renderer,
// particle_emitter, lod_group) and the renderer that draws a scene.
//
// Ownership: every resource has one owner. Game code owns meshes, textures
// and materials through std::unique_ptr, or hands them to a mesh_renderer
// that then owns them; everything else refers to them by `weak<>` and sees
// them vanish when their owner frees them. Shaders belong to the renderer's
// registry and live as long as the renderer. GPU copies are the backend's
// business: they follow each resource's version() and are freed when the
// resource dies.
//
// Conventions: the world is left-handed (Y up, +Z forward, clockwise front
// faces). The renderer draws camera-relative: every position is reduced to
// (object - camera) in double before it becomes float, so objects a million
// units out keep sub-millimetre precision near the camera. Depth is
// logarithmic, so a 0.1 near plane and a far plane of millions share one
// depth buffer. The only conversion to GL's clip space is `projection_matrix`.
//
// Threads: main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace platform {

struct image;
class window;

using ivec2 = glm::ivec2;
using ivec4 = glm::ivec4;
using mat3 = glm::mat3;

// Axis-aligned box in a mesh's local space.
struct bounds {
    vec3 center{0.0f};
    vec3 extents{0.0f};  // half sizes

    vec3 min() const { return center - extents; }
    vec3 max() const { return center + extents; }
    bool operator==(const bounds&) const = default;
};

// ---------------------------------------------------------------------------
// Meshes

// Triangle list with optional per-vertex normals, uvs and colours. An
// optional stream is used only when it has one entry per position; a mesh
// whose indices are out of range or not a multiple of three is not drawn.
class mesh final : public tracked {
public:
    // Positions: bounds are recomputed on every set.
    void set_positions(std::vector<vec3> positions);
    void set_normals(std::vector<vec3> normals);
    void set_uvs(std::vector<vec2> uvs);
    void set_colors(std::vector<vec4> colors);
    // Returns false, and keeps the previous indices, when an index is not
    // below the vertex count or the count is not a multiple of three.
    bool set_indices(std::vector<uint32_t> indices);
    void clear();

    std::span<const vec3> positions() const { return m_positions; }
    std::span<const vec3> normals() const { return m_normals; }
    std::span<const vec2> uvs() const { return m_uvs; }
    std::span<const vec4> colors() const { return m_colors; }
    std::span<const uint32_t> indices() const { return m_indices; }
    size_t vertex_count() const { return m_positions.size(); }
    size_t triangle_count() const { return m_indices.size() / 3; }

    const bounds& get_bounds() const { return m_bounds; }
    void recalculate_bounds();
    // Area-weighted smooth normals from the triangles.
    void recalculate_normals();

    // A hint for the GPU copy: meshes changed every frame keep a stream buffer.
    void set_dynamic(bool dynamic) { m_dynamic = dynamic; }
    bool dynamic() const { return m_dynamic; }
    // Bumped on every change; the GPU copy is refreshed when it differs.
    uint64_t version() const { return m_version; }
    // Indices in range, positions present. Checked once per version (the
    // renderer asks every frame); main thread.
    bool drawable() const;

    // UV sphere around the origin: `segments` around Y (>= 3), `rings` from
    // pole to pole (>= 2); uv.x follows longitude, uv.y runs 0 (south) to 1.
    static std::unique_ptr<mesh> make_uv_sphere(float radius = 0.5f, int segments = 32, int rings = 16);
    // Axis-aligned cube with per-face normals and uvs.
    static std::unique_ptr<mesh> make_cube(float size = 1.0f);
    // The same cube with its edges and corners rounded off by `bevel` (a
    // share of the half size, 0..1) in `steps` bands, normals smooth across
    // the bevels: reads as a solid, finished part when scaled into shape.
    static std::unique_ptr<mesh> make_rounded_cube(float size = 1.0f, float bevel = 0.3f, int steps = 3);
    // A crystal standing on the origin up +Z: a prism of `sides` faces of
    // radius 0.5 to height 0.72, bevelled into a point at 1. Faceted sides,
    // bevel normals smoothed into them.
    static std::unique_ptr<mesh> make_crystal(int sides = 6);

private:
    void touch() { ++m_version; }
    std::vector<vec3> m_positions;
    std::vector<vec3> m_normals;
    std::vector<vec2> m_uvs;
    std::vector<vec4> m_colors;
    std::vector<uint32_t> m_indices;
    bounds m_bounds;
    bool m_dynamic = false;
    uint64_t m_version = 1;
    mutable uint64_t m_checked_version = 0;
    mutable bool m_checked_drawable = false;
};

// ---------------------------------------------------------------------------
// Textures

enum class texture_filter { point, bilinear, trilinear, count };
enum class texture_wrap { repeat, clamp, count };

class texture : public tracked {
public:
    enum class kind { image, render_target, count };
    virtual ~texture() = default;
    virtual kind get_kind() const = 0;

    int width() const { return m_width; }
    int height() const { return m_height; }
    texture_filter filter() const { return m_filter; }
    texture_wrap wrap() const { return m_wrap; }
    void set_filter(texture_filter f) {
        m_filter = f;
        ++m_sampler_version;
    }
    void set_wrap(texture_wrap w) {
        m_wrap = w;
        ++m_sampler_version;
    }
    uint64_t sampler_version() const { return m_sampler_version; }

    // Largest side accepted; bigger requests are clamped, with a warning.
    static constexpr int k_max_size = 8192;

protected:
    texture(int width, int height, std::string_view what);
    int m_width;
    int m_height;
    texture_filter m_filter = texture_filter::bilinear;
    texture_wrap m_wrap = texture_wrap::repeat;
    uint64_t m_sampler_version = 1;
};

// RGBA8 image written pixel by pixel on the CPU. Writes stay on the CPU
// until apply(), which is when the GPU copy is refreshed. Pixel (0, 0) is
// the bottom-left corner, matching uv (0, 0). New textures are opaque white.
class texture2d final : public texture {
public:
    texture2d(int width, int height);
    kind get_kind() const override { return kind::image; }

    // Out-of-range coordinates are ignored and return false; components are
    // clamped to 0..1 and stored as 8 bits.
    bool set_pixel(int x, int y, const vec4& color);
    vec4 get_pixel(int x, int y) const;  // transparent black outside
    // Row by row from the bottom; false (and nothing written) unless the span
    // holds exactly width × height colours.
    bool set_pixels(std::span<const vec4> colors);
    void fill(const vec4& color);
    void apply() { ++m_version; }

    std::span<const uint8_t> rgba() const { return m_rgba; }
    // Bumped by apply(); the GPU copy follows it.
    uint64_t version() const { return m_version; }

private:
    std::vector<uint8_t> m_rgba;
    uint64_t m_version = 1;
};

// Colour (and optionally depth) target a camera draws into; materials can
// sample it like any texture.
class render_texture final : public texture {
public:
    render_texture(int width, int height, bool with_depth = true);
    kind get_kind() const override { return kind::render_target; }
    bool has_depth() const { return m_depth; }
    // Resizing drops the contents.
    void resize(int width, int height);
    uint64_t version() const { return m_version; }

private:
    bool m_depth;
    uint64_t m_version = 1;
};

// ---------------------------------------------------------------------------
// Shaders and materials

enum class property_type { texture, float_value, color, vector, count };
enum class blend_mode { opaque, alpha, additive, count };
enum class cull_mode { back, front, off, count };

constexpr int k_queue_background = 1000;
constexpr int k_queue_geometry = 2000;
// Queues from here on are drawn after opaque ones, sorted back to front.
constexpr int k_queue_transparent = 3000;
constexpr int k_queue_overlay = 4000;

// Built-in textures a texture property can default to.
enum class default_texture { white, black, grey, normal, count };

struct shader_property {
    std::string name;
    property_type type = property_type::float_value;
    vec4 default_value{0.0f};  // float in x
    default_texture default_tex = default_texture::white;
};

// A GLSL program as data: one source with both stages (the loader adds the
// #version line and defines VERTEX or FRAGMENT), the properties materials
// may set, and the render state. Owned by a shader_registry.
struct shader_desc {
    std::string name;
    std::string source;
    std::string file;  // where it came from, for messages
    std::vector<shader_property> properties;
    int queue = k_queue_geometry;
    blend_mode blend = blend_mode::opaque;
    cull_mode cull = cull_mode::back;
    bool depth_write = true;
    bool depth_test = true;
    // The vertex stage reads each draw's model matrix from per-instance data
    // (`//@ instanced on`), so the draws of one mesh and material go out as
    // one instanced call. For opaque draws only: batches are not sorted.
    bool instanced = false;
};

class shader final : public tracked {
public:
    explicit shader(shader_desc desc) : m_desc(std::move(desc)) {}
    const std::string& name() const { return m_desc.name; }
    const shader_desc& desc() const { return m_desc; }
    const shader_property* find_property(std::string_view name) const;
    // Bumped when the registry replaces the source.
    uint64_t version() const { return m_version; }

private:
    friend class shader_registry;
    shader_desc m_desc;
    uint64_t m_version = 1;
};

// Shaders by name ("Velmora/Lit", "Velmora/SplatSurfaceShader"). Adding a
// name again replaces the program in place, so materials that use it keep
// working and pick up the new source.
class shader_registry {
public:
    shader& add(shader_desc desc);
    const shader* find(std::string_view name) const;  // nullptr when unknown
    std::span<const std::unique_ptr<shader>> all() const { return m_shaders; }

    // Loads every *.glsl file of a folder (sorted by name). Returns every
    // problem found as "file:line: what is wrong"; files with problems are
    // not registered, the others are.
    std::vector<std::string> load_directory(const std::filesystem::path& folder);

private:
    std::vector<std::unique_ptr<shader>> m_shaders;
};

// Parses one shader file. The header is a block of `//@` lines:
//   //@ name Velmora/Lit
//   //@ queue geometry|transparent|background|overlay|<number>
//   //@ blend opaque|alpha|additive     //@ cull back|front|off
//   //@ zwrite on|off                   //@ ztest on|off
//   //@ property _MainTex texture white|black|grey|normal
//   //@ property _Color color 1 1 1 1   //@ property _Alfa float 1
//   //@ property _PlanetCenter vector 0 0 0 0
// `#include "file"` lines are replaced by that file of the same folder.
// On failure returns nothing and appends "file:line: what" lines to errors.
std::optional<shader_desc> parse_shader(std::string_view text, std::string_view file,
                                        std::vector<std::string>& errors,
                                        const std::filesystem::path& include_dir = {});

// The text given to the GLSL compiler for one stage: the #version line (300
// es, or 330 core on desktop GL), the stage's define, the precisions, then
// the source with its file line numbers. Shared with the offline check.
enum class shader_stage { vertex, fragment };
std::string shader_stage_source(const shader_desc& d, shader_stage stage, bool es);

// The shipped shader folder: $VELMORA_DATA_DIR/shaders when set, else the
// source tree's data/shaders.
std::filesystem::path default_shader_dir();

// Shader properties and render state. Values not set read as the shader's
// defaults; values for names the shader does not declare are kept (a later
// shader may use them) but ignored while drawing.
class material final : public tracked {
public:
    explicit material(const shader& s);

    const shader* get_shader() const { return m_shader.get(); }
    // Keeps every property value; queue/blend/cull overrides stay too.
    void set_shader(const shader& s);

    bool has_property(std::string_view name) const;

    void set_float(std::string_view name, float value);
    void set_color(std::string_view name, const vec4& value);
    void set_vector(std::string_view name, const vec4& value);
    // nullptr clears the texture (the shader's default is used).
    void set_texture(std::string_view name, const texture* tex);
    void set_texture_scale(std::string_view name, const vec2& scale);
    void set_texture_offset(std::string_view name, const vec2& offset);

    float get_float(std::string_view name) const;
    vec4 get_color(std::string_view name) const;
    vec4 get_vector(std::string_view name) const;
    const texture* get_texture(std::string_view name) const;
    vec2 get_texture_scale(std::string_view name) const;   // (1, 1) unless set
    vec2 get_texture_offset(std::string_view name) const;  // (0, 0) unless set

    // Render state: the shader's unless overridden here.
    int render_queue() const;
    void set_render_queue(int queue) { m_queue = queue; }
    blend_mode blend() const;
    void set_blend(blend_mode b) { m_blend = b; }
    cull_mode cull() const;
    void set_cull(cull_mode c) { m_cull = c; }
    bool transparent() const { return render_queue() >= k_queue_transparent; }
    // Alpha blending, drawn after opaque geometry, no depth writes.
    void set_transparent(bool on);
    bool depth_write() const;

    struct value {
        std::string name;
        property_type type = property_type::float_value;
        vec4 v{0.0f};
        weak<const texture> tex;
        vec4 scale_offset{1.0f, 1.0f, 0.0f, 0.0f};
        bool has_texture = false;  // set_texture was called (possibly with a texture since freed)
    };
    std::span<const value> values() const { return m_values; }

private:
    value* find(std::string_view name);
    const value* find(std::string_view name) const;
    value& slot(std::string_view name, property_type type);
    vec4 get_vec(std::string_view name, property_type type) const;

    weak<const shader> m_shader;
    std::vector<value> m_values;
    std::optional<int> m_queue;
    std::optional<blend_mode> m_blend;
    std::optional<cull_mode> m_cull;
    std::optional<bool> m_depth_write;
};

// ---------------------------------------------------------------------------
// Components

// Draws a mesh with one or more materials (each material draws the whole
// mesh: extra materials are extra passes). The object's layer decides which
// cameras see it. Mesh and materials are either owned here (set_mesh,
// set_material) or borrowed (set_shared_*); copies of the component (object
// cloning) deep-copy what it owns and share what it borrows.
class mesh_renderer final : public component {
public:
    mesh_renderer() = default;
    mesh_renderer(const mesh_renderer& other);
    mesh_renderer& operator=(const mesh_renderer&) = delete;

    bool visible = true;

    void set_mesh(std::unique_ptr<mesh> m);
    void set_shared_mesh(mesh* m);
    mesh* get_mesh() const;

    void set_material(std::unique_ptr<material> m, size_t slot = 0);
    void set_shared_material(material* m, size_t slot = 0);
    material* get_material(size_t slot = 0) const;
    // Replaces a borrowed material with an owned copy of it, so changes made
    // for this renderer stay here. Returns the owned material (nullptr when empty).
    material* own_material(size_t slot = 0);
    size_t material_count() const { return m_materials.size(); }
    void set_material_count(size_t count);

private:
    struct slot_data {
        std::unique_ptr<material> owned;
        weak<material> shared;
        material* get() const { return owned ? owned.get() : shared.get(); }
    };
    std::unique_ptr<mesh> m_owned_mesh;
    weak<mesh> m_shared_mesh;
    std::vector<slot_data> m_materials;
};

enum class camera_clear { color, sky, depth_only, nothing, count };

struct ray {
    dvec3 origin{0.0};
    vec3 direction{0.0f, 0.0f, 1.0f};
};

// Looks along its object's +Z. Cameras draw in ascending `depth` order;
// a later camera draws over earlier ones (clear depth_only to overlay, e.g.
// the star map over the world). The viewport is in 0..1 of the target,
// origin bottom-left.
class camera final : public component {
public:
    float fov = 60.0f;  // vertical, degrees
    float near_clip = 0.1f;
    float far_clip = 2'000'000.0f;
    camera_clear clear = camera_clear::sky;
    vec4 clear_color{0.05f, 0.06f, 0.1f, 1.0f};
    float depth = 0.0f;
    uint32_t culling_mask = ~0u;            // bit n: layer n is drawn
    vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height
    weak<render_texture> target;            // empty: the window

    dvec3 world_position() const;
    // Viewport in pixels of a target of the given size.
    ivec4 pixel_rect(ivec2 target_size) const;
    mat4 projection(float aspect) const;
    // World directions to camera axes (no translation: positions are
    // camera-relative before they meet it).
    mat4 view_rotation() const;

    // Pixels from the bottom-left of a screen of the given size; z is the
    // distance in front of the camera, negative behind it. Behind the camera
    // x and y keep the side the point is on instead of mirroring through
    // the centre, so trackers can clamp them to the screen edge.
    vec3 world_to_screen_point(const dvec3& world, ivec2 screen) const;
    ray screen_point_to_ray(const vec2& pixel, ivec2 screen) const;
};

// The sun: light travels along its object's +Z.
class sun_light final : public component {
public:
    vec3 color{1.0f};
    float intensity = 1.0f;
    vec3 ambient{0.2f, 0.22f, 0.26f};
    vec3 direction() const;  // world direction the light travels
};

enum class fog_mode { linear, exponential, exponential_squared, count };

struct fog_settings {
    bool enabled = false;
    fog_mode mode = fog_mode::exponential_squared;
    vec3 color{0.5f, 0.6f, 0.7f};
    float density = 0.01f;  // exponential modes
    float start = 0.0f;     // linear mode
    float end = 300.0f;
};

// Procedural sky for cameras that clear with camera_clear::sky: a gradient
// from ground through horizon to zenith, an optional sun disc in the sun
// light's direction, and an optional star field.
struct sky_settings {
    vec3 zenith_color{0.12f, 0.28f, 0.62f};
    vec3 horizon_color{0.62f, 0.72f, 0.85f};
    vec3 ground_color{0.25f, 0.24f, 0.22f};
    float sun_size = 0.03f;     // radians; 0 hides the disc
    float star_density = 0.0f;  // 0..1 share of sky cells holding a star
    float star_brightness = 1.0f;
    // Scales the gradient (0 leaves only stars: space).
    float gradient_strength = 1.0f;
    // Where the horizon's up is (world space): on a round planet, away from its centre.
    vec3 up{0.0f, 1.0f, 0.0f};
};

// Scene-wide fog and sky. The first enabled one in the scene is used; with
// none the defaults above apply (no fog).
class render_settings final : public component {
public:
    fog_settings fog;
    sky_settings sky;
    // Scales the sun's light (not its ambient): a planet's night side is
    // shaded by the planet itself, which no shadow map here knows.
    float sun_shade = 1.0f;
};

// World-space polyline drawn as a camera-facing ribbon.
class line_renderer final : public component {
public:
    std::vector<vec3> points;  // world space, or local when !world_space
    bool world_space = true;
    bool loop = false;
    float start_width = 0.1f;
    float end_width = 0.1f;
    vec4 start_color{1.0f};
    vec4 end_color{1.0f};
};

struct particle {
    vec3 position{0.0f};  // world
    vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
};

// CPU particles, simulated in on_update, drawn as camera-facing quads with
// additive or alpha blending. Emission is seeded, so a run replays exactly.
class particle_emitter final : public component {
public:
    bool emitting = true;
    float rate = 10.0f;     // particles per second
    float lifetime = 1.0f;  // seconds
    float speed = 1.0f;     // along the object's +Z, spread in a cone
    float spread_degrees = 15.0f;
    float start_size = 0.2f;
    float end_size = 0.2f;
    vec4 start_color{1.0f};
    vec4 end_color{1.0f, 1.0f, 1.0f, 0.0f};
    vec3 gravity{0.0f};
    bool additive = true;
    int max_particles = 1000;
    uint32_t seed = 1;

    void emit(int count);
    void clear() { m_particles.clear(); }
    std::span<const particle> particles() const { return m_particles; }
    // Colour and size at a share of the lifetime (0..1).
    vec4 color_at(float t) const;
    float size_at(float t) const;

    void on_update(float dt) override;

private:
    float next_random();  // 0..1
    std::vector<particle> m_particles;
    float m_accumulator = 0.0f;
    uint32_t m_state = 0;
    bool m_seeded = false;
};

// A short burst of `count` particles at `at`, in every direction, fading
// out; its object removes itself after `seconds`.
object& make_burst_effect(scene& s, const vec3& at, const vec4& color, int count, float seconds = 3.0f);

// Told when a lod_group's farthest level starts or stops being the one shown.
class lod_listener {
public:
    virtual ~lod_listener() = default;
    virtual void on_farthest_shown() = 0;
    virtual void on_farthest_hidden() = 0;
};

struct lod_level {
    // Shown while the object's height on screen, as a share of the screen
    // height, is at least this; levels go from nearest (largest) to farthest.
    float screen_height = 0.0f;
    std::vector<weak<object>> objects;
};

// Shows exactly one level's objects (or none below the last threshold) by
// activating them, judged each frame by the renderer against the first
// camera, in depth order, whose mask includes the object's layer.
class lod_group final : public component {
public:
    std::vector<lod_level> levels;
    float size = 1.0f;  // world size across, before the object's scale

    // Listeners must be components implementing lod_listener; they are held
    // weakly and dropped when destroyed.
    void add_listener(component& listener);

    // Index of the level for a screen height, -1 when below every threshold.
    int choose_level(float screen_height) const;
    // Shows `level` (-1: none) and tells listeners about the farthest level.
    void apply_level(int level);
    int current_level() const { return m_current; }
    // Share of the screen height the group covers for a camera.
    float screen_height(const camera& cam) const;

private:
    std::vector<weak<component>> m_listeners;
    int m_current = -2;  // not judged yet
    bool m_farthest_shown = false;
};

// ---------------------------------------------------------------------------
// Camera-relative math, shared by every backend (and tested on its own).

// Left-handed view space (+Z forward) to GL clip space, with the far plane
// at w = far for the logarithmic depth written by the shaders.
mat4 projection_matrix(float fov_degrees, float aspect, float near_clip, float far_clip);
// An object's world matrix with its translation replaced by
// (world position - camera position), computed in double.
mat4 camera_relative_model(const mat4& local_to_world, const dvec3& object_world, const dvec3& camera_world);
// Scale for the logarithmic depth: 2 / log2(far + 1).
float log_depth_coefficient(float far_clip);

// ---------------------------------------------------------------------------
// What a frame draws: built from the scene by renderer::render, handed to the
// backend. Positions are camera-relative.

struct draw_item {
    const mesh* m = nullptr;
    const material* mat = nullptr;
    mat4 model{1.0f};  // camera-relative
    float distance = 0.0f;
    int queue = k_queue_geometry;
    bool mirrored = false;  // negative scale: front faces flip
    const object* source = nullptr;
};

// The draws of one mesh, material and winding under an instanced shader,
// made in one call; in the order their first draw came.
struct instanced_draw {
    const mesh* m = nullptr;
    const material* mat = nullptr;
    bool mirrored = false;
    std::vector<mat4> models;  // camera-relative, one per instance
};

// Lines and particles, expanded to triangles on the CPU.
struct sprite_vertex {
    vec3 position{0.0f};  // camera-relative
    vec2 uv{0.0f};
    vec4 color{1.0f};
};

struct light_state {
    vec3 direction{0.0f, -1.0f, 0.0f};  // travel direction
    vec3 color{0.0f};                   // already times intensity
    vec3 ambient{0.2f};
};

struct camera_pass {
    const camera* cam = nullptr;
    const render_texture* target = nullptr;
    ivec2 target_size{0};
    ivec4 viewport{0};
    camera_clear clear = camera_clear::color;
    vec4 clear_color{0.0f};
    dvec3 position{0.0};
    mat4 view{1.0f};  // rotation only
    mat4 projection{1.0f};
    float near_clip = 0.1f;
    float far_clip = 1000.0f;
    std::vector<draw_item> opaque;          // front to back within a queue
    std::vector<draw_item> transparent;     // back to front
    std::vector<instanced_draw> instanced;  // drawn after the opaque draws
    std::vector<sprite_vertex> lines;
    std::vector<sprite_vertex> particles_alpha;
    std::vector<sprite_vertex> particles_additive;
    int culled = 0;
};

struct frame_packet {
    ivec2 screen{0};
    float time = 0.0f;
    light_state light;
    fog_settings fog;
    sky_settings sky;
    std::vector<camera_pass> passes;  // drawn in order
};

struct render_stats {
    int passes = 0;
    int draws = 0;
    int triangles = 0;
    int culled = 0;
};

// Draws a scene with whatever backend made it. The game's code is the same
// for every backend; the null one keeps the frame as data for tests.
class renderer {
public:
    virtual ~renderer();
    renderer(const renderer&) = delete;
    renderer& operator=(const renderer&) = delete;

    shader_registry& shaders() { return m_shaders; }
    const shader_registry& shaders() const { return m_shaders; }
    // Loads a shader folder (default: the shipped one) into the registry,
    // then has the backend compile every shader (a GL context checks each
    // program now rather than on its first draw). Every problem is returned,
    // each "file: ..."; shaders that parse stay registered.
    std::vector<std::string> load_shaders(const std::filesystem::path& folder = default_shader_dir());

    // One frame: judges lod groups, draws every enabled camera in depth order
    // into its target, then runs the overlay, then writes a requested
    // screenshot. The window's present() shows the result.
    void render(scene& s);

    // Called last in render(), with the window's framebuffer bound and the
    // full-window viewport; the UI draws here. The renderer sets every piece
    // of GL state it relies on at the start of each camera, so the overlay
    // may change anything and need not restore it.
    void set_overlay(std::function<void()> overlay) { m_overlay = std::move(overlay); }

    virtual ivec2 screen_size() const = 0;
    virtual std::string_view backend_name() const = 0;
    // The window's back buffer as the last render() left it, top row first.
    // False when the backend has no pixels (null) or reading failed.
    virtual bool capture(image& out) = 0;
    // Writes a PNG of the next render()'s back buffer (after the overlay);
    // the result is logged, and kept in screenshot_result().
    void request_screenshot(std::filesystem::path path) { m_screenshot = std::move(path); }
    const std::optional<bool>& screenshot_result() const { return m_screenshot_result; }

    const frame_packet& last_frame() const { return m_frame; }
    const render_stats& stats() const { return m_stats; }

protected:
    renderer() = default;
    virtual void draw(const frame_packet& frame) = 0;
    // Compiles and links every registered shader; the failures.
    virtual std::vector<std::string> compile_shaders() { return {}; }
    virtual void run_overlay(const std::function<void()>& overlay) { overlay(); }

private:
    void build_frame(scene& s);
    shader_registry m_shaders;
    std::function<void()> m_overlay;
    std::optional<std::filesystem::path> m_screenshot;
    std::optional<bool> m_screenshot_result;
    frame_packet m_frame;
    render_stats m_stats;
};

// Headless: draws nothing, keeps every frame's packet.
std::unique_ptr<renderer> make_null_renderer(ivec2 screen = {1280, 720});
// OpenGL ES 3.0 (or GL 3.3 core) on the window's context, which must be
// current. Destroy the renderer before the window: it frees GL objects.
// Returns nullptr with the reason in `error` when the context cannot serve.
std::unique_ptr<renderer> make_gl_renderer(window& w, std::string* error = nullptr);

// ---------------------------------------------------------------------------
// Smoke scene: a slowly turning lit sphere in front of a camera, with small
// unlit markers on the sphere's +X (red) and +Y (green) sides and one behind
// it on +Z (blue, hidden by the sphere), so a screenshot shows orientation
// and depth at a glance. Needs "Velmora/Lit" and "Velmora/Unlit".
struct smoke_scene {
    object* camera_object = nullptr;
    object* sphere = nullptr;
    object* sun = nullptr;
};
smoke_scene build_smoke_scene(scene& s, const shader_registry& shaders);

// Turns its object about its local Y axis.
class spinner final : public component {
public:
    float degrees_per_second = 20.0f;
    void on_update(float dt) override;
};

}  // namespace platform
