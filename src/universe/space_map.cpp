/*
 * Builds the star map as scene objects from a generated model and lets the player see and pick
 * systems on it. Init must come first: it generates the model, finds or makes the camera, and
 * creates chunks, systems, markers, the star field, the ring and the route line. After that Show
 * switches the map on and off, SetSpacePath fills the line, and the Find methods pass questions to
 * the model along with the saved system and the ship's range. Touches go from on_update through
 * Pick to on_pick. The model's indices link its systems to their scene objects.
 */
#include "universe/space_map.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "save/save_records.h"
#include "universe/map_camera.h"
#include "universe/obj_id.h"

namespace {

constexpr float k_pick_distance = 1000.0f;
// Low enough that a camera over a chunk centre stays within the chunks'
// show distance (3 x chunck_size) of all eight neighbours; the wide view
// angle then shows that whole block.
constexpr float k_camera_height = 1.5f;
constexpr float k_camera_fov = 152.0f;
constexpr int k_disc_segments = 32;

// Chosen by space_station_index modulo 4, so index 5 takes the second colour.
const platform::vec4 k_marker_colors[] = {{1.0f, 0.85f, 0.45f, 1.0f},
                                          {0.55f, 0.8f, 1.0f, 1.0f},
                                          {1.0f, 0.55f, 0.45f, 1.0f},
                                          {0.7f, 1.0f, 0.6f, 1.0f}};

// A flat disc of radius 1 on the XZ plane, facing +Y: a solid core to half
// the radius, then fading to transparent, so a marker reads as a glowing star.
std::unique_ptr<platform::mesh> make_glow_disc() {
    // Vertex 0 is the centre, followed by three rings of 32, which makes 97 vertices.
    std::vector<platform::vec3> pos{{0.0f, 0.0f, 0.0f}};
    std::vector<platform::vec4> col{{1.0f, 1.0f, 1.0f, 1.0f}};
    for (const auto& [radius, alpha] :
         {std::pair{0.5f, 1.0f}, std::pair{0.62f, 0.45f}, std::pair{1.0f, 0.0f}}) {
        for (int k = 0; k < k_disc_segments; ++k) {
            const float a = 2.0f * 3.14159265f * static_cast<float>(k) / k_disc_segments;
            pos.emplace_back(radius * std::cos(a), 0.0f, radius * std::sin(a));
            col.emplace_back(1.0f, 1.0f, 1.0f, alpha);
        }
    }
    // Clockwise seen from above (front faces), i.e. against increasing angle.
    std::vector<std::uint32_t> idx;
    // Maps a ring and a step to a vertex index, wrapping the step: at(1, 5) is 38, and at(0, 32)
    // is 1 again, which closes the circle.
    const auto at = [](int ring, int k) {
        return static_cast<std::uint32_t>(1 + ring * k_disc_segments + (k % k_disc_segments));
    };
    for (int k = 0; k < k_disc_segments; ++k) idx.insert(idx.end(), {0u, at(0, k + 1), at(0, k)});
    // Joins each ring to the next larger one with two triangles per step. The fading happens in
    // these two bands, as alpha is interpolated from 1 to 0.45 and then to 0.
    for (int ring = 0; ring < 2; ++ring) {
        for (int k = 0; k < k_disc_segments; ++k)
            idx.insert(idx.end(), {at(ring, k), at(ring, k + 1), at(ring + 1, k + 1), at(ring, k),
                                   at(ring + 1, k + 1), at(ring + 1, k)});
    }
    std::vector<platform::vec2> uv(pos.size(), platform::vec2(0.5f));
    auto m = std::make_unique<platform::mesh>();
    m->set_positions(std::move(pos));
    m->set_colors(std::move(col));
    m->set_uvs(std::move(uv));
    m->set_indices(std::move(idx));
    return m;
}

// A flat ring between radii `inner` and 1 on the XZ plane, facing +Y.
std::unique_ptr<platform::mesh> make_ring(float inner) {
    std::vector<platform::vec3> pos;
    for (int k = 0; k < k_disc_segments; ++k) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(k) / k_disc_segments;
        pos.emplace_back(inner * std::cos(a), 0.0f, inner * std::sin(a));
        // Vertices come in pairs, inner at even indices and outer at odd ones. No vertex colours
        // are set; the ring's tint comes from its material.
        pos.emplace_back(std::cos(a), 0.0f, std::sin(a));
    }
    std::vector<std::uint32_t> idx;
    for (int k = 0; k < k_disc_segments; ++k) {
        const auto i0 = static_cast<std::uint32_t>(2 * k);
        // Wraps the last segment back to the first pair: for k = 31, i0 is 62 and i1 is 0.
        const auto i1 = static_cast<std::uint32_t>(2 * ((k + 1) % k_disc_segments));
        idx.insert(idx.end(), {i0, i1, i1 + 1, i0, i1 + 1, i0 + 1});
    }
    std::vector<platform::vec2> uv(pos.size(), platform::vec2(0.5f));
    auto m = std::make_unique<platform::mesh>();
    m->set_positions(std::move(pos));
    m->set_uvs(std::move(uv));
    m->set_indices(std::move(idx));
    return m;
}

// Background stars as geometry on a plane below the map: the sky's own
// stars live in direction space and smear into streaks at the map camera's
// wide view angle, while a plane parallel to the screen keeps every star
// round. Lying deeper than the map, the field drifts slower when panning.
// Drawn from a private generator: the shared one's draw order belongs to
// the map and the systems.
std::unique_ptr<platform::mesh> make_star_field(float half_size, int count, platform::vec3 rim) {
    // The fixed seed gives the same field every time for the same size and count.
    platform::xorshift_random rnd(7321);
    constexpr int k_sides = 6;
    std::vector<platform::vec3> pos;
    std::vector<platform::vec4> col;
    std::vector<std::uint32_t> idx;
    // Each star is a centre plus six rim points, drawn as a fan of six triangles.
    pos.reserve(static_cast<size_t>(count) * (k_sides + 1));
    col.reserve(pos.capacity());
    idx.reserve(static_cast<size_t>(count) * k_sides * 3);
    for (int n = 0; n < count; ++n) {
        const platform::vec3 c(rnd.range(-half_size, half_size), 0.0f, rnd.range(-half_size, half_size));
        const float b = rnd.range(0.0f, 1.0f);
        // Squaring favours small stars: b = 0.5 gives a radius of 0.0375, well below the midpoint
        // between 0.025 and 0.075. The same b drives the brightness, so the larger stars are also
        // the brighter ones.
        const float radius = 0.025f + 0.05f * b * b;
        const float tint = rnd.range(-1.0f, 1.0f);  // bluish to warm
        const platform::vec3 core =
            platform::vec3(0.75f + 0.25f * b) * platform::vec3(1.0f + 0.1f * tint, 1.0f, 1.0f - 0.15f * tint);
        // Taken before the centre is added, so it is the centre's own index and the rim follows at
        // base + 1 to base + 6.
        const auto base = static_cast<std::uint32_t>(pos.size());
        pos.push_back(c);
        col.emplace_back(core, 1.0f);
        for (int k = 0; k < k_sides; ++k) {
            const float a = 2.0f * 3.14159265f * static_cast<float>(k) / k_sides;
            pos.push_back(c + platform::vec3(radius * std::cos(a), 0.0f, radius * std::sin(a)));
            col.emplace_back(rim, 1.0f);  // fades into the sky around it
        }
        for (int k = 0; k < k_sides; ++k)
            idx.insert(idx.end(), {base, base + 1 + static_cast<std::uint32_t>((k + 1) % k_sides),
                                   base + 1 + static_cast<std::uint32_t>(k)});
    }
    std::vector<platform::vec2> uv(pos.size(), platform::vec2(0.5f));
    auto m = std::make_unique<platform::mesh>();
    m->set_positions(std::move(pos));
    m->set_colors(std::move(col));
    m->set_uvs(std::move(uv));
    m->set_indices(std::move(idx));
    return m;
}

std::int32_t clock_seed() {
    // 100-nanosecond ticks since the start of year 1.
    constexpr std::int64_t k_epoch_ticks = 621355968000000000LL;
    const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count() / 100;
    // Keeps the low 32 bits through unsigned types, so the seed may be negative. At 100 ns a tick
    // these bits run through all their values in about 429 seconds and then repeat.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks + k_epoch_ticks)));
}

}  // namespace

void distance_active::Init(float d, platform::object* t) {
    distance = d;
    target = t;
    // The child named "root" must already exist when Init runs, unless root was set beforehand;
    // with no root, on_update does nothing.
    if (!root) root = owner().find_child("root");
}

void distance_active::on_update(float /*dt*/) {
    const platform::object* t = target.get();
    platform::object* r = root.get();
    if (!t || !r) return;
    // Measured from this object, while only its root child is switched. The object carrying this
    // component therefore stays active and can bring the root back. The active_self checks limit
    // set_active to real changes.
    const float d = glm::distance(owner().position(), t->position());
    if (d > distance && r->active_self())
        r->set_active(false);
    else if (d <= distance && !r->active_self())
        r->set_active(true);
}

warp_offer DirectWarpOffer(const platform::vec3& from, const platform::vec3& to, bool has_varp_engine,
                           float varp_dist) {
    // The engine is checked before the distance, so without one even a neighbouring system gives
    // no_varp. A system exactly varp_dist away can still be reached.
    if (!has_varp_engine) return warp_offer::no_varp;
    return glm::distance(from, to) <= varp_dist ? warp_offer::warp : warp_offer::far;
}

std::vector<int> ReachableSystems(std::span<const star_system> systems, int cur, float varp_dist) {
    std::vector<int> out;
    // An unknown current system, such as index -1, gives an empty list.
    if (cur < 0 || cur >= static_cast<int>(systems.size())) return out;
    const platform::vec3 from = systems[static_cast<size_t>(cur)].position;
    // Passes true for the engine, so the list answers only the question of distance; whether the
    // ship has an engine is for the caller to check.
    for (int i = 0; i < static_cast<int>(systems.size()); ++i)
        if (i != cur && DirectWarpOffer(from, systems[static_cast<size_t>(i)].position, true, varp_dist) ==
                            warp_offer::warp)
            out.push_back(i);
    // Nearest first; the stable sort leaves systems at equal distances in index order.
    std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
        return glm::distance(from, systems[static_cast<size_t>(a)].position) <
               glm::distance(from, systems[static_cast<size_t>(b)].position);
    });
    return out;
}

void space_map::Init(save_service& saves, const warp_range& range) {
    // The model doubles as the mark that the map is built, so a second call leaves the scene
    // objects as they are.
    if (m_model) {
        platform::log_warning("space_map: Init called again; the map is built once");
        return;
    }
    if (!data) {
        platform::log_error("space_map: no generator data; the map stays empty");
        // Static because `data` keeps pointing at it after Init returns. The rest of Init then
        // runs as usual with the empty data.
        static const gen_planets_data k_empty;
        data = &k_empty;
    }
    // Only the addresses are kept, so both services must outlive the map's use of them.
    m_saves = &saves;
    m_range = &range;
    platform::scene& s = owner_scene();

    m_model = std::make_unique<star_map>(*data);
    m_model->GenMap(settings);

    // The camera: a child carrying map_camera, made when the scene gives none.
    map_camera* cam = owner().get_in_children<map_camera>(true);
    if (!cam) {
        platform::object& o = s.create("map_camera", &owner());
        o.set_local_position({0.0f, k_camera_height, 0.0f});
        // Looks straight down with the map's +Z towards the top of the screen.
        o.set_local_rotation(platform::look_rotation({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}));
        auto& c = o.add<platform::camera>();
        c.clear = platform::camera_clear::sky;
        c.depth = 10.0f;
        c.near_clip = 0.05f;
        c.far_clip = 100.0f;
        // This camera draws the map layer alone, which is why every visible object made below is
        // put on k_map_layer.
        c.culling_mask = platform::layer_bit(k_map_layer);
        c.fov = k_camera_fov;
        cam = &o.add<map_camera>();
    }
    cam->input = input;
    // The limit comes from the generated model, so this has to follow GenMap.
    const float limit = m_model->pan_limit();
    cam->SetMaxMin(-limit, limit);
    // Must be set before the chunks are made, as each one measures its distance to this object.
    m_camera = &cam->owner();

    owner().set_layer(k_map_layer);  // the route line
    platform::object& sky = s.create("map_sky", &owner());
    m_sky = &sky.add<platform::render_settings>();
    m_sky->sky = map_sky;
    platform::object* systems = owner().find_child("systems");
    if (!systems) systems = &s.create("systems", &owner());
    m_systems = systems;

    // Without the shader there are no markers, but the systems and their colliders are still
    // created and can be picked.
    if (shaders && !m_marker) {
        if (const platform::shader* sh = shaders->find("Velmora/Transparent")) {
            m_marker = make_glow_disc();
            m_marker_material = std::make_unique<platform::material>(*sh);
        }
    }
    const float chunk_distance = 3.0f * settings.chunck_size;
    for (const star_chunk& c : m_model->chunks()) {
        platform::object& chunk = s.create(c.name, systems);
        chunk.set_layer(k_map_layer);
        chunk.set_local_position(c.position);
        platform::object& root = s.create("root", &chunk);
        // The root is created just above because distance_active looks it up by name here.
        chunk.add<distance_active>().Init(chunk_distance, m_camera.get());
        m_chunks.emplace_back(&chunk);
        for (const int index : c.systems) {
            const star_system& sys = m_model->systems()[static_cast<size_t>(index)];
            platform::object& o = s.create(sys.info.name, &root);
            o.set_layer(k_map_layer);
            // The model gives positions in the space of the "systems" object, while this object
            // hangs under a chunk's root, so the point is converted to world space instead of
            // being set as a local position.
            o.set_position(systems->transform_point(sys.position));
            auto& ss = o.add<space_system>();
            ss.info = sys.info;
            ss.index = index;
            o.add<obj_id>().SetID("", sys.info.seed);
            o.add<platform::sphere_collider>(marker_radius);
            if (m_marker) {
                platform::object& marker = s.create("marker", &o);
                marker.set_layer(k_map_layer);
                // The disc mesh has radius 1, so the scale is the glow's radius. Five planets give
                // exactly marker_radius, and two give 0.7 of it.
                marker.set_local_scale(platform::vec3(
                    marker_radius * (0.5f + 0.1f * static_cast<float>(sys.info.planets_count))));
                auto& r = marker.add<platform::mesh_renderer>();
                r.set_shared_mesh(m_marker.get());
                // The mesh is shared by all markers, but each needs its own material because the
                // colour differs.
                auto mat = std::make_unique<platform::material>(*m_marker_material);
                mat->set_color("_Color",
                               k_marker_colors[static_cast<size_t>(sys.info.space_station_index) % 4]);
                r.set_material(std::move(mat));
            }
            // SystemObject uses a model index as the position in this list, so the chunks have to
            // list their systems in index order without gaps.
            m_system_objects.emplace_back(&ss);
        }
    }

    // The current system's ring: it moves onto that system's object at
    // every Show, so it hides with the system's chunk.
    platform::object& ring = s.create("current_system", &owner());
    ring.set_layer(k_map_layer);
    ring.set_active(false);
    m_ring = &ring;
    if (shaders && !m_star_mesh) {
        if (const platform::shader* sh = shaders->find("Velmora/Unlit")) {
            // Wide enough that the widest view from any pan position stays filled.
            const float half = limit + 32.0f;
            // The field is 2 x half on a side, so this count comes to 0.4 stars per square unit: a
            // half of 50 gives 4000 stars on 10000 units.
            m_star_mesh = make_star_field(half, static_cast<int>(half * half * 1.6f), map_sky.ground_color);
            platform::object& field = s.create("star_field", &owner());
            field.set_layer(k_map_layer);
            // For the camera made above, the map plane is 1.5 away and this plane 4.5, so the
            // stars drift at a third of the map's speed.
            field.set_local_position({0.0f, -3.0f, 0.0f});
            auto& r = field.add<platform::mesh_renderer>();
            r.set_shared_mesh(m_star_mesh.get());
            r.set_material(std::make_unique<platform::material>(*sh));
        }
    }
    if (shaders && !m_ring_mesh) {
        if (const platform::shader* sh = shaders->find("Velmora/Unlit")) {
            m_ring_mesh = make_ring(0.78f);
            auto& r = ring.add<platform::mesh_renderer>();
            r.set_shared_mesh(m_ring_mesh.get());
            auto mat = std::make_unique<platform::material>(*sh);
            mat->set_color("_Color", platform::vec4(0.55f, 1.0f, 0.95f, 1.0f));
            r.set_material(std::move(mat));
        }
    }

    auto& line = owner().add<platform::line_renderer>();
    // Points are in the map's local space, which is why SetSpacePath converts them.
    line.world_space = false;
    line.start_width = line.end_width = route_width;
    line.start_color = line.end_color = platform::vec4(1.0f, 0.82f, 0.25f, 0.9f);
}

platform::sky_settings space_map::default_map_sky() {
    platform::sky_settings sky;
    // One colour: the map camera looks straight down, and a gradient would
    // only draw rings around the screen centre.
    sky.zenith_color = sky.horizon_color = sky.ground_color = {0.012f, 0.016f, 0.04f};
    sky.sun_size = 0.0f;
    sky.star_density = 0.0f;  // the map draws its own star field
    return sky;
}

void space_map::MarkCurrentSystem() {
    platform::object* ring = m_ring.get();
    if (!ring) return;
    // Without a model or saves the index is -1, which SystemObject answers with null, and the ring
    // is then hidden under the map object.
    const int i = m_model && m_saves ? m_model->IndexOfSeed(cur_system_seed()) : -1;
    space_system* ss = SystemObject(i);
    if (!ss) {
        ring->set_parent(&owner(), false);
        ring->set_active(false);
        return;
    }
    ring->set_parent(&ss->owner(), false);
    // Just above the map plane so the ring is drawn over the marker's glow.
    ring->set_local_position({0.0f, 0.01f, 0.0f});
    // The ring's inner edge is 0.78 of its radius, so it lies at about 1.01 marker_radius, just
    // outside a five-planet marker.
    ring->set_local_scale(platform::vec3(marker_radius * 1.3f));
    ring->set_active(true);
}

std::int32_t space_map::cur_system_seed() const {
    const GameSave* g = m_saves ? m_saves->GetGameSave() : nullptr;
    // With no game loaded the seed is 0, and the searches below start from that.
    return g ? g->cur_system_seed : 0;
}

std::optional<TargetFindResylt> space_map::FindAnySystem() {
    if (!m_model || !m_range) return std::nullopt;
    // The ship's range is read at each call, so a change of ship or engine counts from the next
    // search. Before Init there is no answer.
    return m_model->FindAnySystem(cur_system_seed(), m_range->GetCurShipVarpDist());
}

std::optional<TargetFindResylt> space_map::FindRawMatInSpace(RawMaterialType t) {
    if (!m_model || !m_range) return std::nullopt;
    return m_model->FindRawMatInSpace(cur_system_seed(), t, m_range->GetCurShipVarpDist());
}

std::optional<TargetFindResylt> space_map::FindNPCInSpace(NPCType t) {
    if (!m_model || !m_range) return std::nullopt;
    return m_model->FindNPCInSpace(cur_system_seed(), t, m_range->GetCurShipVarpDist());
}

std::optional<FindPlanetResylt> space_map::FindPlanetAtStart(const PlanetFindData& d) {
    if (!m_model) return std::nullopt;
    // Seeded from the clock, so the same request may give another planet next time. Neither the
    // ship's range nor the current system plays a part.
    return m_model->FindPlanetAtStart(d, clock_seed());
}

void space_map::SetSpacePath(const std::optional<std::vector<std::string>>& path) {
    auto* line = owner().get<platform::line_renderer>();
    if (!line || !m_model) return;
    // Cleared before the path is checked, so passing no path removes the route shown so far.
    line->points.clear();
    if (!path) return;
    const platform::object* systems = m_systems.get();
    for (const platform::vec3& p : m_model->RoutePoints(*path)) {
        // Systems sit in the "systems" child; the line is in the map's own space.
        const platform::vec3 world = systems ? systems->transform_point(p) : p;
        // Lifted by 0.02 to lie above both the markers and the current system's ring at 0.01.
        line->points.push_back(owner().inverse_transform_point(world) + platform::vec3(0.0f, 0.02f, 0.0f));
    }
}

void space_map::Show(bool visible) {
    owner().set_active(visible);
    platform::render_settings* own = m_sky.get();
    if (!visible) {
        // Turns on only the settings that Show itself had turned off; any destroyed in the
        // meantime are skipped.
        for (const auto& w : m_muted_skies)
            if (platform::render_settings* rs = w.get()) rs->set_enabled(true);
        m_muted_skies.clear();
        return;
    }
    if (own) {
        // Copied at each showing, so changes made to map_sky after Init still take effect.
        own->sky = map_sky;
        own->fog = platform::fog_settings{};  // a planet's fog never reaches the map
        own->set_enabled(true);
    }
    // The renderer takes the first enabled settings in scene order, which
    // could be the world's (with its fog) if its object comes first.
    for (platform::render_settings* rs : owner_scene().find_all<platform::render_settings>(true)) {
        // Settings that were already off are not recorded, so hiding the map will not switch them
        // on. For the same reason a second Show(true) adds no duplicates.
        if (rs == own || !rs->enabled()) continue;
        rs->set_enabled(false);
        m_muted_skies.emplace_back(rs);
    }
    // The saved system may have changed while the map was hidden. If it changes while the map is
    // open, the ring needs another call.
    MarkCurrentSystem();
}

space_system* space_map::SystemObject(int index) const {
    if (index < 0 || index >= static_cast<int>(m_system_objects.size())) return nullptr;
    return m_system_objects[static_cast<size_t>(index)].get();
}

platform::object* space_map::Chunk(int index) const {
    if (index < 0 || index >= static_cast<int>(m_chunks.size())) return nullptr;
    return m_chunks[static_cast<size_t>(index)].get();
}

map_camera* space_map::Camera() const {
    platform::object* o = m_camera.get();
    return o ? o->get<map_camera>() : nullptr;
}

space_system* space_map::Pick(const platform::vec2& pixel, platform::ivec2 screen) const {
    const platform::object* cam_object = m_camera.get();
    const platform::camera* cam = cam_object ? cam_object->get<platform::camera>() : nullptr;
    if (!cam) return nullptr;
    // Input pixels run from the top-left; the camera's from the bottom-left.
    const platform::ray r =
        cam->screen_point_to_ray({pixel.x, static_cast<float>(screen.y) - pixel.y}, screen);
    const platform::vec3 origin(r.origin);
    if (platform::physics_world* w = platform::physics_world::of(owner_scene())) {
        const auto hit = w->raycast(origin, r.direction, k_pick_distance, platform::layer_bit(k_map_layer));
        // With a physics world its answer is final; a miss does not fall through to the search
        // below.
        if (!hit || !hit->target) return nullptr;
        return hit->target->get_in_parent<space_system>();
    }
    // Without a physics world: the marker whose centre passes nearest the ray.
    space_system* best = nullptr;
    // Starting at marker_radius means a ray passing farther than that from every centre picks
    // nothing, in line with the sphere colliders' size.
    float best_miss = marker_radius;
    for (const auto& w : m_system_objects) {
        space_system* ss = w.get();
        if (!ss || !ss->owner().active_in_hierarchy()) continue;
        const platform::vec3 to = ss->owner().position() - origin;
        // The distance along the ray to the point nearest the centre. Looking straight down at a
        // centre offset by (0.2, -1.5, 0), t is 1.5 and the miss is 0.2.
        const float t = glm::dot(to, r.direction);
        if (t < 0.0f || t > k_pick_distance) continue;
        const float miss = glm::length(to - r.direction * t);
        if (miss <= best_miss) best_miss = miss, best = ss;
    }
    return best;
}

void space_map::on_update(float /*dt*/) {
    if (!input || !on_pick) return;
    const platform::ivec2 screen(input->screen_size());
    for (const platform::touch& t : input->touches()) {
        // Only the frame in which a finger lands counts, so holding or dragging it does not pick
        // again. Two fingers landing together can each pick a system.
        if (t.phase != platform::touch_phase::began) continue;
        if (input->claimed_by(t.finger)) continue;  // on the UI
        if (space_system* picked = Pick(t.position, screen)) on_pick(*picked);
    }
}
