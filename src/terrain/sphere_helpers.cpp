/*
 * Builds curved and flat grids for scene objects and runs a few per-frame effects. The spawner
 * turns the player's position into grid places, makes a chunk for each place whose key is new, and
 * the chunk builds its mesh from its own fields. The plane and corner grids are made flat; only
 * the six cube planes are then pushed out to a sphere. Chunks, planes and corner grids all hand
 * their mesh to a renderer through one helper, which adds the renderer when the object has none.
 */
#include "terrain/sphere_helpers.h"

#include <cmath>

#include "platform/log.h"
#include "platform/physics.h"

using platform::dvec3;
using platform::vec2;
using platform::vec3;

namespace {

// Reuses an existing renderer, so building again replaces the mesh instead of adding a second
// renderer. A null material leaves the renderer's material as it is.
void give_mesh(platform::object& o, std::unique_ptr<platform::mesh> m, platform::material* material) {
    auto* r = o.get<platform::mesh_renderer>();
    if (!r) r = &o.add<platform::mesh_renderer>();
    r->set_mesh(std::move(m));
    if (material) r->set_shared_material(material);
}

// Whole degrees, halves to even.
int whole_degrees(double d) {
    return int(std::nearbyint(d));
}

}  // namespace

// --- chunks ------------------------------------------------------------------------------------

std::unique_ptr<platform::mesh> make_chunk_mesh(const vec3& localUp, const vec3& axisA, const vec3& axisB,
                                                int resolution, float chunkSize, float planetRadius) {
    // At least two vertices a side, or the division by n - 1 below would be by zero.
    const int n = std::max(resolution, 2);
    // Real division: with whole numbers every column but the last would sit at -chunkSize.
    const float last = float(n - 1);
    std::vector<vec3> positions(std::size_t(n) * std::size_t(n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Maps 0..n-1 onto -chunkSize..chunkSize: with n = 3 the columns sit at -chunkSize, 0
            // and chunkSize.
            const float a = (float(x) / last - 0.5f) * 2.0f * chunkSize;
            const float b = (float(y) / last - 0.5f) * 2.0f * chunkSize;
            positions[std::size_t(y) * std::size_t(n) + std::size_t(x)] =
                platform::normalized(localUp + a * axisA + b * axisB) * planetRadius;
        }
    std::vector<std::uint32_t> tris;
    tris.reserve(std::size_t(6) * std::size_t(n - 1) * std::size_t(n - 1));
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            const auto i = std::uint32_t(y * n + x), un = std::uint32_t(n);
            // The corner order differs from make_plane's because the axes do: for up = +Y,
            // Initialize gives axisA = +X and axisB = -Z, and this order then faces outward.
            tris.insert(tris.end(), {i, i + un + 1, i + un, i, i + 1, i + un + 1});
        }
    auto m = std::make_unique<platform::mesh>();
    m->set_positions(std::move(positions));
    m->set_indices(std::move(tris));
    m->recalculate_normals();
    return m;
}

void PlanetChunk::Initialize(const vec3& up) {
    localUp = up;
    axisA = vec3(up.y, up.z, up.x);
    axisB = glm::cross(up, axisA);
    GenerateMesh();
}

void PlanetChunk::GenerateMesh() {
    give_mesh(owner(), make_chunk_mesh(localUp, axisA, axisB, resolution, chunkSize, planetRadius), material);
}

// Works in doubles from the direction alone, so the player's height does not matter. With both
// ranges 3 and no pole or overlap in the way it returns 7 x 7 = 49 places.
std::vector<chunk_place> chunks_around(const vec3& position, float step, int lat_range, int lon_range) {
    std::vector<chunk_place> out;
    const double len = glm::length(dvec3(position));
    // Written as negated comparisons so that NaN also ends here, along with a zero position and a
    // step of zero or less.
    if (!(len > 0.0) || !(step > 0.0f)) return out;
    const dvec3 u = dvec3(position) / len;
    const double s = step;
    // Snapped to the step grid: a player walking inside a chunk keeps the
    // same keys instead of opening a new, overlapping ring every degree.
    const double lat0 = std::round(glm::degrees(std::asin(std::clamp(u.y, -1.0, 1.0))) / s) * s;
    // Longitude 0 lies along +Z and 90 along +X; SpawnChunks turns the angles back into a
    // direction by the same convention.
    const double lon0 = std::round(glm::degrees(std::atan2(u.x, u.z)) / s) * s;
    for (int i = -lat_range; i <= lat_range; ++i) {
        const double lat = lat0 + s * i;
        if (lat < -90.0 || lat > 90.0) continue;  // past a pole: another chunk's place
        for (int j = -lon_range; j <= lon_range; ++j) {
            // Wraps into [-180, 180): 190 becomes 370, then 10, then -170. fmod keeps the sign of
            // its input, so -200 gives -20 and needs the extra 360 to end at 160.
            double lon = std::fmod(lon0 + s * j + 180.0, 360.0);
            if (lon < 0.0) lon += 360.0;
            lon -= 180.0;
            const chunk_place c{{whole_degrees(lat), whole_degrees(lon)}, lat, lon};
            // A range wider than the circle would name one place twice.
            if (std::none_of(out.begin(), out.end(), [&](const chunk_place& o) { return o.key == c.key; }))
                out.push_back(c);
        }
    }
    return out;
}

void PlanetTerrainGenerator::on_update(float) {
    SpawnChunks();
}

// Runs every frame but creates objects only for keys not yet in the map, so a player staying
// within one grid cell costs just the lookup.
void PlanetTerrainGenerator::SpawnChunks() {
    const platform::object* p = player.get();
    if (!p) return;
    for (const chunk_place& c : chunks_around(p->position(), chunkAngleStep, latRange, lonRange)) {
        // The key alone decides: a chunk whose object was destroyed is not made again while its
        // key stays in the map.
        if (activeChunks.contains(c.key)) continue;
        platform::object& o = owner_scene().create(platform::cat("Chunk_", c.lat, "_", c.lon), &owner());
        auto& chunk = o.add<PlanetChunk>();
        // The fields must be set before Initialize, which builds the mesh from them at once.
        chunk.planetRadius = planetRadius;
        chunk.chunkSize = chunkSize;
        chunk.resolution = resolution;
        chunk.material = material;
        const double la = glm::radians(c.lat), lo = glm::radians(c.lon);
        chunk.Initialize(platform::normalized(vec3(float(std::cos(la) * std::sin(lo)), float(std::sin(la)),
                                                   float(std::cos(la) * std::cos(lo)))));
        activeChunks.emplace(c.key, platform::weak<platform::object>(&o));
    }
}

// --- meshes ----------------------------------------------------------------------------------

std::unique_ptr<platform::mesh> MeshSubdivader::SubdivideMesh(const platform::mesh& input) {
    // Input vertices keep their places at the front, so the old indices stay valid. Only positions
    // and indices carry over; uvs do not.
    std::vector<vec3> v(input.positions().begin(), input.positions().end());
    const std::span<const std::uint32_t> in = input.indices();
    std::vector<std::uint32_t> tris;
    tris.reserve(in.size() * 4);
    // Leftover indices that do not make a whole triangle are ignored.
    for (std::size_t t = 0; t + 2 < in.size(); t += 3) {
        const std::uint32_t v1 = in[t], v2 = in[t + 1], v3 = in[t + 2];
        const auto m12 = std::uint32_t(v.size()), m23 = m12 + 1, m13 = m12 + 2;
        // Copied by value, as the push_backs below may reallocate the vector and would leave
        // references dangling.
        const vec3 a = v[v1], b = v[v2], c = v[v3];
        v.push_back((a + b) * 0.5f);
        v.push_back((b + c) * 0.5f);
        v.push_back((a + c) * 0.5f);
        // Three corner triangles and the middle one, all wound like the input. A lone triangle
        // becomes 6 vertices and 12 indices. Neighbours do not share midpoints, so an edge between
        // two triangles gets two vertices at the same spot.
        tris.insert(tris.end(), {v1, m12, m13, v2, m23, m12, v3, m13, m23, m12, m23, m13});
    }
    auto m = std::make_unique<platform::mesh>();
    m->set_positions(std::move(v));
    m->set_indices(std::move(tris));
    m->recalculate_normals();
    return m;
}

std::unique_ptr<platform::mesh> make_plane(float size, int segments) {
    // One more vertex than quads a side: 10 segments give 11 x 11 = 121 vertices. Fewer than one
    // segment counts as one.
    const int n = std::max(segments, 1) + 1;
    const float last = float(n - 1);
    std::vector<vec3> positions;
    std::vector<vec2> uvs;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const vec2 t(float(x) / last, float(z) / last);
            positions.emplace_back((t.x - 0.5f) * size, 0.0f, (t.y - 0.5f) * size);
            uvs.push_back(t);
        }
    std::vector<std::uint32_t> tris;
    for (int z = 0; z + 1 < n; ++z)
        for (int x = 0; x + 1 < n; ++x) {
            const auto i = std::uint32_t(z * n + x), un = std::uint32_t(n);
            // Clockwise seen from +Y, the front in this left-handed world.
            tris.insert(tris.end(), {i, i + un, i + 1, i + 1, i + un, i + un + 1});
        }
    auto m = std::make_unique<platform::mesh>();
    m->set_positions(std::move(positions));
    m->set_uvs(std::move(uvs));
    m->set_indices(std::move(tris));
    m->recalculate_normals();
    return m;
}

void PlanesToSphere::on_start() {
    static const vec3 k_pos[6] = {{0, 0.5f, 0},  {0, -0.5f, 0}, {0, 0, 0.5f},
                                  {0, 0, -0.5f}, {0.5f, 0, 0},  {-0.5f, 0, 0}};
    static const vec3 k_rot[6] = {{0, 0, 0}, {180, 0, 0}, {90, 0, 0}, {-90, 0, 0}, {0, 0, -90}, {0, 0, 90}};
    for (int i = 0; i < 6; ++i) {
        platform::object& face = owner_scene().create(platform::cat("plane_", i), &owner());
        face.set_local_position(k_pos[i]);
        face.set_local_rotation(platform::euler(k_rot[i]));
        // A default plane is 10 across, so 0.1 makes it 1 across and its edges meet those of the
        // neighbouring faces, 0.5 from the centre. Position, rotation and scale must all be set
        // before the bending below, which goes through the face's transform.
        face.set_local_scale(vec3(0.1f));
        auto m = make_plane();
        std::vector<vec3> bent(m->positions().begin(), m->positions().end());
        // Each vertex to `radius` along its world direction, back in the plane's space.
        for (vec3& p : bent)
            p = face.inverse_transform_point(platform::normalized(face.transform_point(p)) * radius);
        // The normals and bounds still describe the flat plane, so both are computed again from
        // the bent vertices.
        m->set_positions(std::move(bent));
        m->recalculate_normals();
        m->recalculate_bounds();
        give_mesh(face, std::move(m), material);
    }
}

// Corners are expected in order round the outline, not row by row: the first vertex is corner 0,
// the end of the first row corner 3, the start of the last row corner 1 and the last vertex corner
// 2.
std::unique_ptr<platform::mesh> grid_between(const vec3 (&corners)[4]) {
    constexpr int n = 20;
    constexpr float last = float(n - 1);
    std::vector<vec3> positions;
    std::vector<vec2> uvs;
    for (int r = 0; r < n; ++r) {
        const float t = float(r) / last;
        const vec3 left = platform::lerp(corners[0], corners[1], t);
        const vec3 right = platform::lerp(corners[3], corners[2], t);
        for (int c = 0; c < n; ++c) {
            const float s = float(c) / last;
            positions.push_back(platform::lerp(left, right, s));
            uvs.emplace_back(s, t);  // real division, as the planet pieces do
        }
    }
    std::vector<std::uint32_t> tris;
    for (int r = 0; r + 1 < n; ++r)
        for (int c = 0; c + 1 < n; ++c) {
            const auto v = std::uint32_t(r * n + c), un = std::uint32_t(n);
            tris.insert(tris.end(), {v, v + un, v + 1, v + 1, v + un, v + un + 1});
        }
    auto m = std::make_unique<platform::mesh>();
    m->set_positions(std::move(positions));
    m->set_uvs(std::move(uvs));
    m->set_indices(std::move(tris));
    m->recalculate_normals();
    m->recalculate_bounds();
    return m;
}

void sphere_generator::Gen() {
    vec3 corners[4];
    for (int i = 0; i < 4; ++i) {
        // All four corners are needed before anything is built, so a missing one leaves the
        // current mesh untouched.
        const platform::object* c = cornersq[i].get();
        if (!c) {
            platform::log_warning(platform::cat("sphere_generator: corner ", i, " is missing; no grid made"));
            return;
        }
        corners[i] = c->position();
    }
    give_mesh(owner(), grid_between(corners), nullptr);
}

// --- effects ----------------------------------------------------------------------------------

void texture_mover::on_update(float dt) {
    auto* r = owner().get<platform::mesh_renderer>();
    if (!r || !r->visible || !owner().active_in_hierarchy()) return;
    // Counts only time spent visible, so the scroll resumes where it stopped instead of jumping.
    // At speed 0.01, 50 seconds shift the map by 0.5.
    offcet += dt;
    if (platform::material* m = r->get_material()) m->set_texture_offset("_BumpMap", speed * offcet);
}

void bilboard_mesh::on_late(float) {
    const auto* r = owner().get<platform::mesh_renderer>();
    rot = r && r->visible && owner().active_in_hierarchy();
    if (!rot) return;
    // The camera is kept between frames and looked up again only once the handle is empty.
    if (!cam) cam = owner_scene().find_first<platform::camera>(false);
    const platform::camera* c = cam.get();
    if (!c) return;
    const vec3 to = c->owner().position() - owner().position();
    // At zero distance there is no direction to face, so the rotation stays as it was.
    if (glm::length(to) > 0.0f) owner().set_rotation(platform::look_rotation(platform::normalized(to)));
}

void reflect::on_update(float) {
    platform::object& o = owner();
    const vec3 from = o.position(), forward = o.forward();
    poses.clear();
    platform::physics_world* world = platform::physics_world::of(owner_scene());
    // A scene without a physics world is treated like a miss.
    const auto hit = world ? world->raycast(from, forward) : std::nullopt;
    if (hit) {
        // Mirrors the direction about the surface: heading (0.6, -0.8, 0) onto a floor with normal
        // +Y gives a dot product of -0.8, so the line leaves along (0.6, 0.8, 0).
        const vec3 r = forward - 2.0f * glm::dot(forward, hit->normal) * hit->normal;
        poses = {from, hit->point, hit->point + r * 10.0f};
    } else {
        poses = {from, from + forward * 10.0f};
    }
    if (auto* line = o.get<platform::line_renderer>()) {
        // The points are world positions, so the renderer must not apply the object's transform to
        // them again.
        line->world_space = true;
        line->points = poses;
    }
}
