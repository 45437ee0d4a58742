#include "universe/space_map.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "platform/log.h"
#include "platform/physics.h"
#include "universe/map_camera.h"
#include "universe/obj_id.h"

namespace {

constexpr float k_pick_distance = 1000.0f;
constexpr float k_camera_height = 3.0f;

const platform::vec4 k_marker_colors[] = {{1.0f, 0.85f, 0.45f, 1.0f},
                                          {0.55f, 0.8f, 1.0f, 1.0f},
                                          {1.0f, 0.55f, 0.45f, 1.0f},
                                          {0.7f, 1.0f, 0.6f, 1.0f}};

std::int32_t clock_seed() {
    // 100-nanosecond ticks since the start of year 1.
    constexpr std::int64_t k_epoch_ticks = 621355968000000000LL;
    const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count() / 100;
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks + k_epoch_ticks)));
}

}  // namespace

void distance_active::Init(float d, platform::object* t) {
    distance = d;
    target = t;
    if (!root) root = owner().find_child("root");
}

void distance_active::on_update(float /*dt*/) {
    const platform::object* t = target.get();
    platform::object* r = root.get();
    if (!t || !r) return;
    const float d = glm::distance(owner().position(), t->position());
    if (d > distance && r->active_self())
        r->set_active(false);
    else if (d <= distance && !r->active_self())
        r->set_active(true);
}

warp_offer DirectWarpOffer(const platform::vec3& from, const platform::vec3& to, bool has_varp_engine,
                           float varp_dist) {
    if (!has_varp_engine) return warp_offer::no_varp;
    return glm::distance(from, to) <= varp_dist ? warp_offer::warp : warp_offer::far;
}

void space_map::Init(space_map_host& host) {
    if (m_model) {
        platform::log_warning("space_map: Init called again; the map is built once");
        return;
    }
    if (!data) {
        platform::log_error("space_map: no generator data; the map stays empty");
        static const gen_planets_data k_empty;
        data = &k_empty;
    }
    m_host = &host;
    platform::scene& s = owner_scene();
    if (platform::render_settings* rs = s.find_first<platform::render_settings>()) m_flight_sky = rs->sky;

    m_model = std::make_unique<star_map>(*data);
    m_model->GenMap(settings);

    // The camera: a child carrying map_camera, made when the scene gives none.
    map_camera* cam = owner().get_in_children<map_camera>(true);
    if (!cam) {
        platform::object& o = s.create("map_camera", &owner());
        o.set_local_position({0.0f, k_camera_height, 0.0f});
        o.set_local_rotation(platform::look_rotation({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}));
        auto& c = o.add<platform::camera>();
        c.clear = platform::camera_clear::sky;
        c.depth = 10.0f;
        c.near_clip = 0.05f;
        c.far_clip = 100.0f;
        c.culling_mask = platform::layer_bit(k_map_layer);
        c.fov = 90.0f;
        cam = &o.add<map_camera>();
    }
    cam->input = input;
    const float limit = m_model->pan_limit();
    cam->SetMaxMin(-limit, limit);
    m_camera = &cam->owner();

    owner().set_layer(k_map_layer);  // the route line
    platform::object* systems = owner().find_child("systems");
    if (!systems) systems = &s.create("systems", &owner());
    m_systems = systems;

    if (shaders && !m_marker) {
        if (const platform::shader* sh = shaders->find("Velmora/Unlit")) {
            m_marker = platform::mesh::make_uv_sphere(1.0f, 16, 8);
            m_marker_material = std::make_unique<platform::material>(*sh);
        }
    }
    const float chunk_distance = 3.0f * settings.chunck_size;
    for (const star_chunk& c : m_model->chunks()) {
        platform::object& chunk = s.create(c.name, systems);
        chunk.set_layer(k_map_layer);
        chunk.set_local_position(c.position);
        platform::object& root = s.create("root", &chunk);
        chunk.add<distance_active>().Init(chunk_distance, m_camera.get());
        m_chunks.emplace_back(&chunk);
        for (const int index : c.systems) {
            const star_system& sys = m_model->systems()[static_cast<size_t>(index)];
            platform::object& o = s.create(sys.info.name, &root);
            o.set_layer(k_map_layer);
            o.set_position(systems->transform_point(sys.position));
            auto& ss = o.add<space_system>();
            ss.info = sys.info;
            ss.index = index;
            o.add<obj_id>().SetID("", sys.info.seed);
            o.add<platform::sphere_collider>(marker_radius);
            if (m_marker) {
                platform::object& marker = s.create("marker", &o);
                marker.set_layer(k_map_layer);
                marker.set_local_scale(platform::vec3(
                    marker_radius * (0.6f + 0.1f * static_cast<float>(sys.info.planets_count))));
                auto& r = marker.add<platform::mesh_renderer>();
                r.set_shared_mesh(m_marker.get());
                auto mat = std::make_unique<platform::material>(*m_marker_material);
                mat->set_color("_Color",
                               k_marker_colors[static_cast<size_t>(sys.info.space_station_index) % 4]);
                r.set_material(std::move(mat));
            }
            m_system_objects.emplace_back(&ss);
        }
    }

    auto& line = owner().add<platform::line_renderer>();
    line.world_space = false;
    line.start_width = line.end_width = 0.03f;
    line.start_color = line.end_color = platform::vec4(1.0f, 0.9f, 0.2f, 1.0f);
}

std::optional<TargetFindResylt> space_map::FindAnySystem() {
    if (!m_model || !m_host) return std::nullopt;
    return m_model->FindAnySystem(m_host->GetCurSystemSeed(), m_host->GetCurShipVarpDist());
}

std::optional<TargetFindResylt> space_map::FindRawMatInSpace(RawMaterialType t) {
    if (!m_model || !m_host) return std::nullopt;
    return m_model->FindRawMatInSpace(m_host->GetCurSystemSeed(), t, m_host->GetCurShipVarpDist());
}

std::optional<TargetFindResylt> space_map::FindNPCInSpace(NPCType t) {
    if (!m_model || !m_host) return std::nullopt;
    return m_model->FindNPCInSpace(m_host->GetCurSystemSeed(), t, m_host->GetCurShipVarpDist());
}

std::optional<FindPlanetResylt> space_map::FindPlanetAtStart(const PlanetFindData& d) {
    if (!m_model) return std::nullopt;
    return m_model->FindPlanetAtStart(d, clock_seed());
}

void space_map::SetSpacePath(const std::optional<std::vector<std::string>>& path) {
    auto* line = owner().get<platform::line_renderer>();
    if (!line || !m_model) return;
    line->points.clear();
    if (!path) return;
    const platform::object* systems = m_systems.get();
    for (const platform::vec3& p : m_model->RoutePoints(*path)) {
        // Systems sit in the "systems" child; the line is in the map's own space.
        const platform::vec3 world = systems ? systems->transform_point(p) : p;
        line->points.push_back(owner().inverse_transform_point(world) + platform::vec3(0.0f, 0.02f, 0.0f));
    }
}

void space_map::Show(bool visible) {
    owner().set_active(visible);
    platform::render_settings* rs = owner_scene().find_first<platform::render_settings>();
    if (!rs) return;
    if (!m_flight_sky) m_flight_sky = rs->sky;
    rs->sky = visible ? map_sky : *m_flight_sky;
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
        if (!hit || !hit->target) return nullptr;
        return hit->target->get_in_parent<space_system>();
    }
    // Without a physics world: the marker whose centre passes nearest the ray.
    space_system* best = nullptr;
    float best_miss = marker_radius;
    for (const auto& w : m_system_objects) {
        space_system* ss = w.get();
        if (!ss || !ss->owner().active_in_hierarchy()) continue;
        const platform::vec3 to = ss->owner().position() - origin;
        const float t = glm::dot(to, r.direction);
        if (t < 0.0f || t > k_pick_distance) continue;
        const float miss = glm::length(to - r.direction * t);
        if (miss <= best_miss) best_miss = miss, best = ss;
    }
    return best;
}

void space_map::on_update(float /*dt*/) {
    if (!input || !m_host) return;
    const platform::ivec2 screen(input->screen_size());
    for (const platform::touch& t : input->touches()) {
        if (t.phase != platform::touch_phase::began) continue;
        if (input->claimed_by(t.finger)) continue;  // on the UI
        if (space_system* picked = Pick(t.position, screen)) m_host->OpenSystemInfo(*picked);
    }
}
