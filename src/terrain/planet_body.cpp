/*
 * Creates planets and runs them while a viewer is near. create_planet_body makes the objects,
 * components and blank textures at once and queues the costly mesh and texture work; finished
 * builds are handed over in creation order, a few per frame when due, or by force up to a given
 * planet. Each update finds the viewer, switches the visit on or off where the atmosphere's limit
 * is crossed, and inside it refreshes sky, fog, plants, minerals, harm and the cut in the base
 * sphere. Ground heights come through GetPosOnSphere, so plants, minerals and terrain agree on one
 * surface.
 */
#include "terrain/planet_body.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "platform/jobs.h"
#include "platform/log.h"
#include "platform/random.h"
#include "terrain/planet_lod.h"
#include "terrain/plant_meshes.h"
#include "universe/scan_objects.h"

using platform::quat;
using platform::vec3;
using platform::vec4;

namespace {

// A unit sphere whose rings crowd toward +Z: the ocean is turned each frame
// so +Z faces the viewer, and there its facets must hug the true water level
// (a plain uv sphere sags tens of units at planet scale).
std::unique_ptr<platform::mesh> make_cap_sphere(int rings = 96, int segments = 128) {
    std::vector<vec3> pos;
    std::vector<vec3> nrm;
    pos.push_back({0.0f, 0.0f, 1.0f});
    nrm.push_back({0.0f, 0.0f, 1.0f});
    for (int r = 1; r <= rings; ++r) {
        const double t = double(r) / rings;
        // Cubing t packs the rings: ring 48 of 96 has t = 0.5 and theta = pi / 8, so half of the
        // rings lie within 22.5 degrees of +Z.
        const double theta = 3.14159265358979323846 * t * t * t;  // dense near the pole
        for (int s = 0; s < segments; ++s) {
            const double phi = 2.0 * 3.14159265358979323846 * s / segments;
            const vec3 p(float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)),
                         float(std::cos(theta)));
            pos.push_back(p);
            nrm.push_back(p);
        }
    }
    std::vector<std::uint32_t> idx;
    // Vertex 0 is the pole, so with 128 segments ring 2 starts at index 129. The modulo closes the
    // ring: ring_at(1, 128) is vertex 1 again.
    const auto ring_at = [&](int r, int s) { return std::uint32_t(1 + (r - 1) * segments + (s % segments)); };
    for (int s = 0; s < segments; ++s) idx.insert(idx.end(), {0u, ring_at(1, s), ring_at(1, s + 1)});
    // No closing fan is needed at the far end: the last ring has theta = pi, so its vertices fall
    // together on -Z and the last band closes the sphere.
    for (int r = 1; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const auto a = ring_at(r, s), b = ring_at(r, s + 1), c = ring_at(r + 1, s),
                       d = ring_at(r + 1, s + 1);
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    }
    // Clockwise from outside: flip if the first triangle faces in.
    const vec3 n0 = glm::cross(pos[idx[1]] - pos[idx[0]], pos[idx[2]] - pos[idx[0]]);
    // Fan and bands share one winding, so the first triangle settles it for the whole mesh. The
    // position serves as the outward direction because the sphere is centred on the origin.
    if (glm::dot(n0, pos[idx[0]]) < 0.0f) {
        for (size_t i = 0; i < idx.size(); i += 3) std::swap(idx[i + 1], idx[i + 2]);
    }
    auto m = std::make_unique<platform::mesh>();
    m->set_positions(std::move(pos));
    m->set_normals(std::move(nrm));
    m->set_indices(std::move(idx));
    return m;
}

// Built once; every planet copies them.
const platform::mesh& cap_sphere_template() {
    static const std::unique_ptr<platform::mesh> m = make_cap_sphere();
    return *m;
}
const platform::mesh& shell_sphere_template() {
    static const std::unique_ptr<platform::mesh> m = platform::mesh::make_uv_sphere(0.5f, 96, 48);
    return *m;
}

// Bodies whose build was asked for, in creation order: they are made whole
// in that order, whatever order the workers finish in, on the frame they are
// due (see apply_due_planet_bodies).
struct pending_body {
    platform::weak<planet> body;
    const platform::scene* scene = nullptr;  // the body's; only compared, never followed
    planet_body_build build;
    std::uint64_t due_frame = 0;  // in the body's own scene
};
// One queue serves all scenes, so work for a single scene has to step over the entries of others.
std::deque<pending_body>& pending_bodies() {
    static std::deque<pending_body> q;
    return q;
}

// Bodies a scene makes whole per frame: each is a mesh and five textures to hand over.
constexpr size_t k_bodies_per_frame = 2;

// What is left of a scene's allowance on one of its frames. Kept only while
// the scene has bodies pending, so a later scene at the same address starts afresh.
struct body_allowance {
    const platform::scene* scene = nullptr;
    std::uint64_t frame = 0;
    size_t left = 0;
};
std::vector<body_allowance>& allowances() {
    static std::vector<body_allowance> a;
    return a;
}

std::unique_ptr<platform::material> make_material(const platform::shader_registry& shaders,
                                                  std::string_view name) {
    const platform::shader* sh = shaders.find(name);
    if (!sh) {
        platform::log_error(platform::cat("planet: shader '", name, "' is not loaded"));
        return nullptr;
    }
    return std::make_unique<platform::material>(*sh);
}

// The place's own levelling when it is a planet_object; a bare object
// stands on the shipped default.
level_site site_for(const platform::object& o, const vec3& local) {
    level_site s;
    s.local_position = local;
    if (const planet_object* po = o.get<planet_object>()) {
        s.ground_plane_radius = po->ground_plane_radius;
        s.tarrain_feature = po->tarrain_feature;
    } else {
        // ground_plane_radius keeps the default of level_site here.
        s.tarrain_feature = level_ground_feature();
    }
    return s;
}

}  // namespace

// --- clouds --------------------------------------------------------------------

void planet_clouds::Create(const platform::material* /*cloud_material*/) {
    platform::object* r = owner().find_child("root");
    if (!r) r = &owner_scene().create("root", &owner());
    root = r;
    // One rotation is drawn per cloud whether or not the planet has air, because
    // create_planet_body calls this before it looks at the atmosphere type. Later draws from the
    // shared generator therefore do not depend on that type.
    platform::xorshift_random& rnd = platform::global_random();
    for (int i = 0; i < clouds_count; ++i) {
        platform::object& pivot = owner_scene().create("cloud", r);
        // The pivot sits at the root's origin and its random rotation is what spreads the clouds:
        // switch_on later pushes the puff out along the pivot's own +Y.
        pivot.set_local_rotation(rnd.rotation());
        platform::object& puff = owner_scene().create("parts", &pivot);
        auto& e = puff.add<platform::particle_emitter>();
        e.additive = false;
        e.rate = 2.0f;
        e.lifetime = 12.0f;
        e.speed = 15.0f;
        e.spread_degrees = 80.0f;
        e.start_size = 900.0f;
        e.end_size = 1400.0f;
        e.start_color = vec4(1.0f, 1.0f, 1.0f, 0.5f);
        e.end_color = vec4(1.0f, 1.0f, 1.0f, 0.0f);
        e.max_particles = 24;
        e.seed = std::uint32_t(i + 1);
        clouds.push_back({&e, e.start_color});
        // Stays off until switch_on reaches this cloud.
        pivot.set_active(false);
    }
}

platform::routine planet_clouds::switch_on(float dist) {
    // Clouds come in one at a time, half a second apart: with ten of them the last appears after
    // 4.5 seconds. An emitter that is gone still costs its wait.
    for (CloudColor& c : clouds) {
        if (platform::particle_emitter* e = c.parts.get()) {
            e->owner().set_local_position({0.0f, dist, 0.0f});
            if (platform::object* pivot = e->owner().parent()) pivot->set_active(true);
            e->emit(8);
        }
        co_await platform::wait_seconds{0.5f};
    }
    switch_routine = {};
}

void planet_clouds::SetIsOn(bool b, float dist) {
    if (platform::object* r = root.get()) r->set_active(b);
    // The old routine is stopped first, so two of them do not walk the list together with
    // different distances.
    switch_routine.stop();
    switch_routine = start_routine(switch_on(dist));
}

void planet_clouds::SetShipDist(float d, float day) {
    clouds_alfa = d;
    // Brightness runs from 0.5 at night to 1 in full daylight: a day of 0.6 gives 0.8. The
    // distance share d goes into the alpha channel as it is.
    const float a = day < 0.0f ? 0.5f : 0.5f + std::min(day, 1.0f) * 0.5f;
    for (CloudColor& c : clouds) {
        c.col = vec4(a, a, a, d);
        if (platform::particle_emitter* e = c.parts.get()) e->start_color = c.col;
    }
}

void plants_pos::Refresh() {
    if (auto* r = owner().get<platform::mesh_renderer>()) {
        if (platform::material* m = r->get_material())
            m->set_vector("_RealPosition", vec4(owner().position(), 0.0f));
    }
}

// --- planet ----------------------------------------------------------------------

PlanetTextures planet::textures() const {
    // These are weak references to textures the planet owns. apply_body refills the same texture
    // objects instead of replacing them, so references handed out before the build arrives stay
    // good.
    PlanetTextures t;
    t.sand = sand_tex.get();
    t.grass_base = grass_base_tex.get();
    t.grass_second = grass_second_tex.get();
    t.rocks = rocks_tex.get();
    t.water_color = look.water_color;
    return t;
}

void planet::Init(const PlanetData& record, const terrain_ground_look& ground, platform::object* viewer) {
    // This is a copy: later changes to the caller's record do not reach the planet, and the water
    // level reset below does not reach the record.
    planet_data = record;
    look = ground;
    target = viewer;
    // Needs target set above; it may replace it and passes the result on to the level of detail.
    resolve_viewer();
    planeary_fog = planet_data.size * 5e-9f;
    // The air is 5 % of the surface radius deep: for a size of 4000 the radius is 2010 and the air
    // 100.5.
    atmosphere_dist = planet_data.surface_heigh * 0.05f;
    if (auto* s = owner_scene().find_first<platform::sun_light>()) sun = s;
    // The sky and fog of the world this planet is part of, not whichever
    // settings come first in the scene (the start screen keeps its own).
    settings = owner().get_in_parent<platform::render_settings>();
    if (!settings) settings = owner_scene().find_first<platform::render_settings>(false);
    // The slot lists get their length here and keep it; the plant routines fill and empty the
    // slots. A negative count is taken as none.
    plants.assign(size_t(std::max(plants_count, 0)), {});
    grass.assign(size_t(std::max(grass_count, 0)), {});
    // CanDraw compares against the water level without asking has_water, so a dry planet has to
    // hold zero here.
    if (!planet_data.has_water) planet_data.water_level = 0.0f;
}

RayHitPos planet::GetPosOnPlanet(const vec3& dir, bool water_filter) {
    RayHitPos hit;
    hit.direction = dir;
    vec3 p = GetPosOnSphere(dir);
    hit.normal = CalcNormal(center() + p, dir);
    // The ground decides: with ground at 2005 and water at 2020 the point is lifted to 2020 along
    // its own direction, and the slope of the sea bed gives way to straight up.
    if (water_filter && planet_data.has_water && glm::length(p) < planet_data.water_level) {
        p = platform::normalized(p) * planet_data.water_level;
        hit.normal = platform::normalized(dir);
    }
    hit.point = center() + p;
    return hit;
}

vec3 planet::GetPosOnSphere(const vec3& dir) {
    // The result is relative to the planet's centre, so callers add center() for a world position.
    // Without a generator the planet is a plain sphere, and dir has to be of unit length for that.
    MeshGenerator* g = mesh_generator.get();
    return g ? g->GetPointOnSphere(dir, false) : dir * planet_data.surface_heigh;
}

vec3 planet::CalcNormal(const vec3& pos, const vec3& norm) {
    const vec3 n = platform::normalized(norm);
    vec3 t = platform::normalized(platform::project_on_plane(platform::k_up, n));
    // Straight over a pole world up has no tangent part; the rotations built
    // from this normal would be NaN.
    if (glm::length(t) == 0.0f) t = platform::normalized(platform::project_on_plane(platform::k_forward, n));
    const vec3 b = platform::normalized(glm::cross(n, t));
    const vec3 local = pos - center();
    // Three surface points one unit around pos span two edges, and their cross product is the
    // normal. pos must lie at about planet radius: there a step of one unit barely turns the
    // direction, while from a point near the centre the samples would lie far apart.
    const vec3 s1 = GetPosOnSphere(platform::normalized(local + t));
    const vec3 s2 = GetPosOnSphere(platform::normalized(local - t));
    const vec3 s3 = GetPosOnSphere(platform::normalized(local - b));
    vec3 out = platform::normalized(glm::cross(s2 - s1, s3 - s1));
    // The sign is settled against the outward direction, so the order of the cross product does
    // not matter.
    if (glm::dot(out, local) < 0.0f) out = -out;
    return out;
}

bool planet::IsUnderwaterPoint(const vec3& pos, float offcet) {
    if (!planet_data.has_water) return false;
    // Only the direction of pos counts, not its height. offcet asks for depth: with water at 2020
    // and an offcet of 5 the ground has to lie below 2015.
    const float r = glm::length(GetPosOnSphere(platform::normalized(pos - center())));
    return r < planet_data.water_level - offcet;
}

bool planet::OnPlaceGround(const vec3& pos) const {
    const MeshGenerator* g = mesh_generator.get();
    if (!g) return false;
    const vec3 local = pos - center();
    // Works on the sites held by the height function, which RefreshPlanetObjects fills. The margin
    // is half the radius again: a site of radius 40 keeps plants 60 away.
    for (const level_site& site : g->surface.planet_objects)
        if (glm::length(local - site.local_position) < 1.5f * site.ground_plane_radius) return true;
    return false;
}

bool planet::CanDraw(const vec3& pos, bool only_upwater) {
    const vec3 dir = platform::normalized(pos - center());
    const float r = glm::length(GetPosOnSphere(dir));
    // Refuses slopes steeper than about 45 degrees, the angle whose cosine is 0.7.
    if (glm::dot(CalcNormal(pos, dir), dir) < 0.7f) return false;
    const float w = planet_data.water_level;
    if (only_upwater) return r > w + 0.5f;
    // Leaves a bare band along the shore: with water at 2020, ground from 2015 to 2020.5 is
    // refused. On a dry planet w is zero and the second test lets the ground through.
    return r < w - 5.0f || r > w + 0.5f;
}

namespace {

// Keeps the best candidate of a capped search: acceptable ones win, then
// the most level.
struct best_pick {
    RayHitPos hit;
    float score = -1e30f;
    void offer(const RayHitPos& h, float s) {
        // The strict comparison keeps the earlier of two equal candidates.
        if (s > score) {
            score = s;
            hit = h;
        }
    }
};

}  // namespace

static RayHitPos random_surface(planet& p, const std::optional<bool>& day) {
    platform::xorshift_random& rnd = platform::global_random();
    best_pick best;
    const platform::sun_light* sun = p.sun.get();
    // At least one draw is made even if the limit is zero or less, so best holds a point when the
    // loop runs out.
    for (int attempt = 0; attempt < std::max(p.max_search_attempts, 1); ++attempt) {
        const vec3 d = platform::normalized(rnd.inside_unit_sphere());
        RayHitPos h;
        h.direction = d;
        h.point = p.center() + p.GetPosOnSphere(d);
        h.normal = p.CalcNormal(h.point, d);
        const float level = std::fabs(glm::dot(h.normal, d));
        // A level of 0.9 allows slopes up to about 26 degrees.
        bool ok = level >= 0.9f && !(p.planet_data.has_water && p.IsUnderwaterPoint(h.point, 0.0f));
        if (day && sun) {
            // The light travels along the sun's forward, so by day the direction must point
            // against it. The bound of 0.2 keeps points within about 78 degrees of the middle of
            // the wanted side. Without a sun the wish for day or night is dropped.
            const float s = glm::dot(*day ? -d : d, sun->owner().forward());
            ok = ok && s >= 0.2f;
        }
        if (ok) return h;
        // level lies between 0 and 1, so taking 1 off under water ranks a wet point no higher than
        // a dry one. The score leaves out daylight, so the fallback can lie on the other side than
        // asked.
        best.offer(h, level - (p.IsUnderwaterPoint(h.point, 0.0f) ? 1.0f : 0.0f));
    }
    platform::log_warning(platform::cat("planet ", p.planet_data.planet_name,
                                        ": no acceptable random surface point in ", p.max_search_attempts,
                                        " draws, using the best one"));
    return best.hit;
}

RayHitPos planet::GetRandomPosOnPlanet() {
    return random_surface(*this, std::nullopt);
}
RayHitPos planet::GetRandomPosOnPlanetDayTime(bool day) {
    return random_surface(*this, day);
}

RayHitPos planet::GetRandomPointAroundPos(const RayHitPos& hit, float min_dist, float max_dist,
                                          bool can_underwater, bool check_spole) {
    platform::xorshift_random& rnd = platform::global_random();
    best_pick best;
    for (int attempt = 0; attempt < std::max(max_search_attempts, 1); ++attempt) {
        const platform::vec2 uv = platform::normalized(rnd.inside_unit_circle());
        // The direction is uniform and the distance is drawn separately, so points crowd toward
        // min_dist rather than covering the ring evenly.
        const float r = rnd.range(min_dist, max_dist);
        const quat rot = platform::from_to_rotation(platform::k_up, platform::normalized(hit.normal));
        const vec3 local_offset(uv.x * r, 0.0f, uv.y * r);
        // The offset is laid in the plane of hit.normal and then projected onto the surface, so
        // the distance along the ground differs somewhat from r.
        const vec3 dir = platform::normalized(hit.point + rot * local_offset - center());
        RayHitPos h;
        h.point = center() + GetPosOnSphere(dir);
        h.normal = CalcNormal(h.point, dir);
        // Unlike in GetPosOnPlanet, direction holds the flat offset before rotation, not the
        // direction from the planet's centre.
        h.direction = local_offset;
        const bool wet = !can_underwater && IsUnderwaterPoint(h.point, 0.0f);
        const float level = std::fabs(glm::dot(h.normal, dir));
        const bool steep = check_spole && level < 0.9f;
        // With can_underwater true and check_spole false both tests are off and the first draw is
        // returned; plants and minerals use it that way.
        if (!wet && !steep) return h;
        best.offer(h, level - (wet ? 1.0f : 0.0f));
    }
    return best.hit;
}

RayHitPos planet::point_on_move(const vec3& pos, const vec3& norm, float dist, bool normal,
                                const vec3& motion) {
    const float a = platform::global_random().range(-45.0f, 45.0f);
    // Swings the motion up to 45 degrees to either side and steps 0.4 x dist along it: a dist of
    // 100 lands 40 ahead, well inside the ring. RecyclePlants replaces a zero motion with the
    // viewer's forward before it calls.
    const vec3 offset = (platform::angle_axis(a, norm) * platform::normalized(motion)) * (0.4f * dist);
    const vec3 dir = platform::normalized(pos + offset - center());
    RayHitPos h;
    h.point = center() + GetPosOnSphere(dir);
    h.normal = normal ? CalcNormal(pos + offset, dir) : dir;
    h.direction = offset;
    return h;
}

// --- per frame -------------------------------------------------------------------

platform::object* planet::resolve_viewer() {
    // The hook comes first, then the kept target while it is active, then a search of the scene.
    // If all three fail, the old target is returned even though it is switched off.
    platform::object* v = hooks.viewer ? hooks.viewer() : nullptr;
    // A camera picked at entry can be switched off later (the start
    // screen's backdrop is, once the world shows): the plants and the
    // ground would keep gathering round its frozen spot.
    if (!v && target && target->active_in_hierarchy()) v = target.get();
    if (!v) v = find_viewer(owner_scene());
    if (v) target = v;
    if (planet_distance_lod* l = lod.get(); l && v && l->target.get() != v) l->target = v;
    return target.get();
}

void planet::on_update(float dt) {
    // The step serves the whole scene, not just this planet; body_allowance keeps several planets
    // updating in one frame from each taking a full share.
    apply_due_planet_bodies(owner_scene());

    platform::object* viewer = resolve_viewer();
    if (!viewer) return;
    const vec3 c = center();
    dist_to_planet = glm::length(viewer->position() - c);
    // The switch happens on crossing: PlayerOnPlanet runs once on the way in and once on the way
    // out, not on the frames between.
    const float limit = planet_data.surface_heigh + atmosphere_dist;
    if (!atmosphere_is_on && dist_to_planet < limit)
        PlayerOnPlanet(true);
    else if (atmosphere_is_on && dist_to_planet > limit)
        PlayerOnPlanet(false);
    if (!atmosphere_is_on) return;

    dir_to_planet = c - viewer->position();
    const vec3 up = platform::normalized(-dir_to_planet);
    pos_on_planet = c + GetPosOnSphere(up);

    if (const platform::sun_light* s = sun.get())
        angle_with_sun = platform::angle(dir_to_planet, s->owner().forward());
    // Full day up to 80 degrees, night from 90, and a linear dusk between: 85 degrees gives 0.5.
    if (angle_with_sun < 80.0f)
        night_alfa = 1.0f;
    else if (angle_with_sun > 80.0f && angle_with_sun < 90.0f)
        night_alfa = 1.0f - (angle_with_sun - 80.0f) / 10.0f;
    else if (angle_with_sun > 90.0f)
        night_alfa = 0.0f;

    // 0 at surface_heigh and 1 at the top of the air: with 100.5 units of air, a viewer 50.25 up
    // gets 0.5. Below surface_heigh it turns negative and atmosphere_alfa exceeds 1.
    planet_dist = (dist_to_planet - planet_data.surface_heigh) / atmosphere_dist;
    atmosphere_alfa = 1.0f - planet_dist;
    if (platform::object* atm = owner().find_child("atmosphere")) {
        if (auto* r = atm->get<platform::mesh_renderer>(); r && r->get_material()) {
            r->get_material()->set_float("_Alfa", atmosphere_alfa * night_alfa);
            r->get_material()->set_vector("_PlanetCenter", vec4(up, 0.0f));
        }
    }
    const float t = std::clamp(1.0f - night_alfa, 0.0f, 1.0f);
    cur_fog_color = platform::lerp(look.atmosphere_color, vec4(0.0f, 0.0f, 0.0f, 1.0f), t);
    UpdateSky(up);
    if (platform::render_settings* rs = settings.get()) {
        rs->fog.enabled = true;
        rs->fog.mode = platform::fog_mode::exponential_squared;
        rs->fog.color = vec3(is_underwater ? underwater_color : cur_fog_color);
        // Falls to zero at the top of the air, so switching the fog on or off at the limit makes
        // no jump.
        rs->fog.density = planeary_fog * (1.0f - planet_dist);
    }
    // Relies on pos_on_planet worked out above for this frame.
    RecyclePlants(dt, up, viewer->forward());
    if (planet_clouds* cl = clouds.get()) cl->SetShipDist(atmosphere_alfa, night_alfa);
    UpdateAtmosphereHarm(dt);
    UpdateResources();
    if (platform::object* water = owner().find_child("water"))
        water->set_rotation(platform::look_rotation(up));
    UpdateBaseCut(up);
}

// The sky agrees with the sun: under an atmosphere by day a gradient of its
// colour round the local up with the sun's disc, fading to the star field as
// the sun sets or the viewer climbs out of the air.
void planet::UpdateSky(const vec3& up) {
    platform::render_settings* rs = settings.get();
    if (!rs) return;
    const bool air = planet_data.atmosphere_type != AtmosphereType::none;
    // Both shares must be high for a bright sky: night_alfa 0.5 and atmosphere_alfa 0.8 give 0.4,
    // leaving the stars at 0.6. The clamp is needed because atmosphere_alfa can pass 1.
    const float day = air ? std::clamp(night_alfa * atmosphere_alfa, 0.0f, 1.0f) : 0.0f;
    const vec3 tint(look.atmosphere_color);
    rs->sky.up = up;
    rs->sky.zenith_color = tint * 0.55f;
    rs->sky.horizon_color = platform::lerp(tint, vec3(1.0f), 0.45f);
    rs->sky.ground_color = tint * 0.35f;
    rs->sky.gradient_strength = day;
    rs->sky.star_brightness = 1.0f - day;
    rs->sky.sun_size = k_sun_disc;
}

void planet::UpdateBaseCut(const vec3& up) {
    platform::object* base = owner().find_child("planet_base");
    auto* r = base ? base->get<platform::mesh_renderer>() : nullptr;
    planet_distance_lod* l = lod.get();
    if (!r || !r->get_material() || !l) return;
    // Drop the base sphere only where every piece is built and faded in.
    const lod_settings& ls = l->lod.settings;
    // Starts one and a half pieces inside the terrain's edge, then shrinks to the near side of the
    // closest unfinished piece. With terrain_dist 1000 and pieces of 100 it begins at 850; an
    // unbuilt piece 400 away pulls it in to 250.
    float reach = ls.terrain_dist - 1.5f * ls.terrain_piece_size;
    for (const auto& piece : l->lod.terrain_pieces) {
        const bool ready = piece->built && piece->obj && !piece->obj->owner().get<terrain_hilighter>();
        if (!ready)
            reach =
                std::min(reach, glm::length(piece->center - l->pos_on_sphere) - 1.5f * ls.terrain_piece_size);
    }
    // The base sphere is a unit mesh scaled by half the planet's size, so centre and radius are
    // divided by that scale to match the mesh. The radius stops at zero when an unfinished piece
    // lies underfoot.
    const float unit = planet_data.size * 0.5f;
    const vec3 centre = up * (glm::length(GetPosOnSphere(up)) / unit);
    r->get_material()->set_vector("_CutCenter", vec4(centre, std::max(reach, 0.0f) / unit));
}

void planet::PlayerOnPlanet(bool b) {
    atmosphere_is_on = b;
    platform::object& o = owner();
    if (platform::object* atm = o.find_child("atmosphere")) {
        if (auto* r = atm->get<platform::mesh_renderer>(); r && r->get_material())
            r->get_material()->set_color("_Color", look.atmosphere_color);
        if (planet_data.atmosphere_type != AtmosphereType::none) atm->set_active(b);
    }
    if (hooks.ship_near_orbit) hooks.ship_near_orbit(b, o);
    if (planet_clouds* cl = clouds.get(); cl && planet_data.atmosphere_type != AtmosphereType::none)
        cl->SetIsOn(b, planet_data.surface_heigh + atmosphere_dist);
    if (planet_data.has_water) {
        if (platform::object* w = o.find_child("water")) w->set_active(b);
    }
    if (platform::object* places = o.find_child("objects")) places->set_active(b);
    // The running routine is stopped before the other begins, so planting and clearing do not work
    // on the same slots at once.
    m_plants_routine.stop();
    m_plants_routine = start_routine(plants_routine(b));
    m_have_last_pos = false;  // the last ground point is from another visit
    if (planet_distance_lod* l = lod.get()) l->ForceLOD(b);
    if (platform::object* base = o.find_child("planet_base"); base && m_shaders) {
        if (auto* r = base->get<platform::mesh_renderer>(); r && r->get_material()) {
            if (const platform::shader* sh = m_shaders->find(b ? k_shader_splat : k_shader_splat_no_fog))
                r->get_material()->set_shader(*sh);
        }
    }
    // on_update returns early outside the air and stops refreshing the cut and the fog, so the
    // last values have to be cleared here or they would stay through the flight in space.
    if (!b) {
        if (platform::object* base = o.find_child("planet_base")) {
            if (auto* r = base->get<platform::mesh_renderer>(); r && r->get_material())
                r->get_material()->set_vector("_CutCenter", vec4(0.0f));
        }
        if (platform::render_settings* rs = settings.get()) {
            rs->fog.density = 0.0f;
            rs->fog.enabled = false;
            // Space again: the star field alone.
            rs->sky.gradient_strength = 0.0f;
            rs->sky.star_brightness = 1.0f;
            rs->sky.up = vec3(0.0f, 1.0f, 0.0f);
        }
    }
}

void planet::UpdateAtmosphereHarm(float dt) {
    if (!player_on_planet || !hooks.add_damage) return;
    for (const PlanetAtmosphereEffect& e : planet_data.atmosphere_effects) {
        // Magnitudes are compared so that negative effects count too.
        if (!(std::fabs(e.effect) > std::fabs(e.threshold))) continue;
        m_harm_timer += dt;
        if (m_harm_timer >= 1.0f) {
            m_harm_timer = 0.0f;
            const float span = e.max - e.threshold;
            // The strength is the share of the way from threshold to max: threshold -40, max -80
            // and effect -60 give -20 / -40 = 0.5. When threshold and max coincide the full
            // strength 1 is used.
            hooks.add_damage(span != 0.0f ? (e.effect - e.threshold) / span : 1.0f, e.effect_type, false);
        }
    }
}

void planet::make_resource_record() {
    platform::xorshift_random& rnd = platform::global_random();
    platform::object* viewer = target.get();
    if (!viewer) return;
    PlanetResourceObject r;
    r.res_type = ResourseObjectType(rnd.range(0, 3));
    // The upper bound of the integer range is exclusive, which makes the result fit as an index.
    // The draw is made for an empty list as well, but not used then.
    const int mi = rnd.range(0, int(planet_data.minerals.size()));
    if (!planet_data.minerals.empty()) r.raw_material = planet_data.minerals[size_t(mi)];
    r.size = float(rnd.range(1, 5));
    RayHitPos from;
    from.point = viewer->position();
    from.normal = platform::normalized(viewer->position() - center());
    // Capped by the keeping distance as well, so that a fresh record is not dropped again by the
    // distance test in UpdateResources.
    const float reach = std::min(max_create_obj_mineral_dist, mineral_keep_dist);
    const RayHitPos at = GetRandomPointAroundPos(from, 5.0f, std::max(reach, 5.0f), true, false);
    // Stored relative to the centre on a plain sphere of half the planet's size, not on the
    // ground. UpdateResources puts the viewer on the same sphere to compare, and resource_routine
    // finds the real ground from the direction.
    r.pos = platform::normalized(at.point - center()) * (planet_data.size * 0.5f);
    planet_mineral_objs.push_back(r);
}

void planet::UpdateResources() {
    platform::object* viewer = target.get();
    if (!viewer) return;
    const int limit = max_minerals_around;
    if (int(planet_mineral_objs.size()) < limit) {
        if (planet_mineral_objs.empty()) {
            const int n = platform::global_random().range(1, limit);
            for (int i = 0; i < n; ++i) make_resource_record();
        }
        const vec3 local = viewer->position() - center();
        // The viewer has to travel this far from the last noted place before another draw. The
        // draw succeeds for 51 to 99, that is 49 times in 100.
        if (glm::length(local - mineral_updater_last_pos) > mineral_updater_max_dist) {
            mineral_updater_last_pos = local;
            if (platform::global_random().range(0, 100) > 50) make_resource_record();
        }
    }
    const vec3 here = platform::normalized(viewer->position() - center()) * (planet_data.size * 0.5f);
    bool pending = false;
    // Runs from the back so that erasing a record does not shift those still to be looked at.
    for (size_t i = planet_mineral_objs.size(); i-- > 0;) {
        PlanetResourceObject& r = planet_mineral_objs[i];
        if (glm::length(r.pos - here) > mineral_keep_dist) {
            if (platform::object* o = r.obj.get()) owner_scene().destroy(*o);
            planet_mineral_objs.erase(planet_mineral_objs.begin() + std::ptrdiff_t(i));
            continue;
        }
        // A record still waiting for its object keeps waiting; drawing a
        // replacement every frame would never let one appear.
        pending |= !r.obj;
    }
    if (pending && hooks.make_resource && !m_resource_routine.running())
        m_resource_routine = start_routine(resource_routine());
}

platform::routine planet::resource_routine() {
    // UpdateResources can add and erase records during the waits, so the size is read again and
    // the reference fetched anew on each pass; a reference kept across co_await could dangle. A
    // record skipped because the list shifted stays without an object and starts the routine again
    // later.
    for (size_t i = 0; i < planet_mineral_objs.size(); ++i) {
        PlanetResourceObject& r = planet_mineral_objs[i];
        if (r.obj || !hooks.make_resource) continue;
        const RayHitPos at = GetPosOnPlanet(platform::normalized(r.pos), false);
        // Raw material yields ten per unit of size, the other types two: size 3 gives 30 or 6.
        r.count = platform::round_half_even(r.size * (r.res_type == ResourseObjectType::raw ? 10.0f : 2.0f));
        platform::object* parent = owner().find_child("minerals");
        if (platform::object* o = hooks.make_resource(r, parent ? *parent : owner())) {
            o->set_position_and_rotation(at.point, platform::look_rotation(at.normal));
            if (r.res_type == ResourseObjectType::raw) o->set_local_scale(vec3(r.size));
            r.obj = o;
        }
        co_await platform::wait_seconds{0.1f};
    }
    m_resource_routine = {};
}

bool planet::is_underwater_plant(const platform::object& o) const {
    // The kind is told by the object's name, which make_plant sets to the template's id; renaming
    // a plant would make RecyclePlants take it for a land plant.
    return std::any_of(look.underwater_plants.begin(), look.underwater_plants.end(),
                       [&](const plant_template& t) { return t.id == o.name(); });
}

platform::object* planet::make_plant(platform::object& root, const plant_template& kind) {
    // The kind's mesh, built the first time a planet grows it.
    const auto index_in = [&](const std::vector<plant_template>& list, size_t offset) -> size_t {
        for (size_t i = 0; i < list.size(); ++i)
            if (&list[i] == &kind) return offset + i;
        return size_t(-1);
    };
    // Meshes are numbered with the land kinds first: with 6 of them, underwater kind 2 has slot 8.
    // Kinds are matched by address, so kind must be an element of the look's own lists; a copy
    // finds no slot and gives null.
    size_t mi = index_in(look.plants, 0);
    if (mi == size_t(-1)) mi = index_in(look.underwater_plants, look.plants.size());
    if (mi >= m_plant_meshes.size()) return nullptr;
    if (!m_plant_meshes[mi]) m_plant_meshes[mi] = make_plant_mesh(kind);
    platform::object& o = owner_scene().create(kind.id, &root);
    if (m_plant_material) {
        auto& r = o.add<platform::mesh_renderer>();
        // Plants of a kind share one mesh owned by m_plant_meshes, so changing it changes all of
        // them.
        r.set_shared_mesh(m_plant_meshes[mi].get());
        r.set_shared_material(m_plant_material.get());
    }
    // Solid round the stem: the player walks into a tree, not through it.
    const plant_collider_size c = plant_collider_of(kind.shape);
    // A capsule cannot be lower than its two end caps, hence the minimum of two radii. Raising the
    // centre by half the height puts the foot at the plant's origin.
    o.add<platform::capsule_collider>(c.radius, std::max(c.height, 2.0f * c.radius),
                                      vec3(0.0f, c.height * 0.5f, 0.0f));
    return &o;
}

void planet::place_plant(PlanetPlantsDraw& slot, const RayHitPos& at) {
    platform::xorshift_random& rnd = platform::global_random();
    platform::object* root = owner().find_child("plants");
    if (!root) return;
    // Underwater kinds need ground more than 5 below the water. Shallower spots, and looks without
    // such kinds, draw from the land list.
    const bool deep = IsUnderwaterPoint(at.point, 5.0f);
    const std::vector<plant_template>& kinds =
        !look.underwater_plants.empty() && deep ? look.underwater_plants : look.plants;
    if (kinds.empty()) {
        // Data the loader would refuse; a body made in code may still lack plants.
        if (!m_warned_no_plants)
            platform::log_error(platform::cat("planet ", planet_data.planet_name, ": look '", look.id,
                                              "' has no plants; its slots stay empty"));
        m_warned_no_plants = true;
        return;
    }
    const plant_template& kind = kinds[size_t(rnd.range(0, int(kinds.size())))];
    // Up is the viewer's, not that of the spot itself; without a viewer the ground normal stands
    // in.
    const vec3 up = target ? platform::normalized(target->position() - center()) : at.normal;
    // look_rotation lays +Z along up and the random turn about up leaves it there. The 90 degree
    // turn added below carries the mesh's +Y onto that +Z.
    const quat rot = platform::angle_axis(rnd.range(0.0f, 360.0f), up) * platform::look_rotation(up);
    platform::object* o = make_plant(*root, kind);
    if (!o) return;
    // The plant mesh stands along +Y: turn it so +Y follows the up direction.
    o->set_position_and_rotation(at.point, rot * platform::euler(90.0f, 0.0f, 0.0f));
    const float scale = rnd.range(0.9f, 1.5f);
    o->set_local_scale(vec3(scale));
    if (hooks.dress_plant)
        hooks.dress_plant(*o, kind, int(platform::round_half_even(scale * float(kind.count))));
    // A bad spot hides the plant instead of leaving the slot empty. The slot counts as filled, so
    // no new plant is tried there until RecyclePlants moves it.
    o->set_active(CanDraw(at.point, false) && !OnPlaceGround(at.point));
    slot.obj = o;
}

platform::routine planet::plants_routine(bool b) {
    if (!b) {
        // Clearing is done in one go before the first wait, so the plants are gone even if the
        // routine is stopped afterwards.
        for (auto* list : {&plants, &grass}) {
            for (PlanetPlantsDraw& s : *list) {
                if (platform::object* o = s.obj.get()) owner_scene().destroy(*o);
                s.obj.reset();
            }
        }
        co_await platform::wait_seconds{0.1f};
        co_return;
    }
    for (size_t i = 0; i < plants.size(); ++i) {
        if (!plants[i].obj && target) {
            RayHitPos from;
            // Read anew for each slot, since the viewer moves while the routine waits.
            from.point = target->position();
            from.normal = platform::normalized(from.point - center());
            place_plant(plants[i], GetRandomPointAroundPos(from, 5.0f, float(plants_dist), true, false));
        }
        // One slot per 0.05 seconds, filled ones included: 100 slots take about 5 seconds.
        co_await platform::wait_seconds{0.05f};
    }
    platform::object* root = owner().find_child("plants");
    // Grass follows after the last plant and without waits between tufts. Slots that have an
    // object are passed over, so a restart fills just the gaps.
    for (size_t i = 0; i < grass.size() && root && target && look.has_grass; ++i) {
        if (grass[i].obj) continue;
        RayHitPos from;
        from.point = target->position();
        from.normal = platform::normalized(from.point - center());
        const RayHitPos at = GetRandomPointAroundPos(from, 5.0f, grass_dist, true, false);
        platform::object* o = &owner_scene().create(platform::cat("grass", i), root);
        if (m_grass_material) {
            auto& r = o->add<platform::mesh_renderer>();
            r.set_shared_mesh(m_grass_mesh.get());
            r.set_shared_material(m_grass_material.get());
        }
        o->set_position_and_rotation(at.point, platform::look_rotation(at.normal));
        o->set_active(CanDraw(at.point, true) && !OnPlaceGround(at.point));
        grass[i].obj = o;
    }
    co_await platform::wait_seconds{0.05f};
    co_await platform::wait_seconds{0.1f};
}

void planet::RecyclePlants(float dt, const vec3& up, const vec3& forward) {
    recycle_candidates = 0;
    // Kept relative to the centre, so that a planet that moves itself does not count as motion of
    // the viewer.
    const vec3 local = pos_on_planet - center();
    // On the first frame of a visit the last point is stale and the step is taken as zero, or the
    // distance since the last visit would look like a jump.
    const vec3 step = m_have_last_pos ? local - m_last_local : vec3(0.0f);
    m_last_local = local;
    m_have_last_pos = true;
    vec3 motion = dt > 0.0f ? step / dt : vec3(0.0f);
    if (glm::length(motion) == 0.0f) motion = forward;
    const float moved = glm::length(step);
    // Where a slot that fell behind goes: ahead of the viewer, or anywhere
    // around it after a jump past the ring (ahead, every slot would land on
    // the same short arc).
    RayHitPos from;
    from.point = target ? target->position() : pos_on_planet;
    from.normal = up;
    auto new_place = [&](float dist, bool normal) {
        // With a dist of 60, a walk goes on to a place 24 ahead, while a jump of 500 scatters the
        // slots around the viewer.
        if (!(moved > dist)) return point_on_move(pos_on_planet, up, dist, normal, motion);
        RayHitPos h = GetRandomPointAroundPos(from, 5.0f, std::max(dist, 5.0f), true, false);
        if (!normal) h.normal = platform::normalized(h.point - center());
        return h;
    };

    // Only slots that fell behind get a new place: a candidate costs several
    // surface points, and most slots stay put most frames.
    for (PlanetPlantsDraw& s : grass) {
        platform::object* o = s.obj.get();
        if (!o || !(glm::length(o->position() - pos_on_planet) > grass_dist)) continue;
        ++recycle_candidates;
        const RayHitPos c = new_place(grass_dist, true);
        // A zero normal gives look_rotation no direction to work with; the tuft keeps its place
        // and is tried again next frame.
        if (glm::length(c.normal) == 0.0f) continue;
        o->set_position_and_rotation(c.point, platform::look_rotation(c.normal));
        o->set_active(CanDraw(c.point, true) && !OnPlaceGround(c.point));
    }
    bool missing = false;
    for (PlanetPlantsDraw& s : plants) {
        platform::object* o = s.obj.get();
        if (!o) {
            missing = true;
            continue;
        }
        if (!(glm::length(o->position() - pos_on_planet) > float(plants_dist))) continue;
        ++recycle_candidates;
        const RayHitPos c = new_place(float(plants_dist), false);
        const bool deep = IsUnderwaterPoint(c.point, 5.0f);
        // A plant whose new place lies in the other medium is not moved but destroyed. The empty
        // slot is filled later by plants_routine, which draws from the fitting list.
        if (is_underwater_plant(*o) != deep) {
            owner_scene().destroy(*o);
            s.obj.reset();
            missing = true;
            continue;
        }
        const quat rot = platform::angle_axis(platform::global_random().range(0.0f, 360.0f), c.normal) *
                         platform::look_rotation(c.normal);
        o->set_position_and_rotation(c.point, rot * platform::euler(90.0f, 0.0f, 0.0f));
        if (auto* pp = o->get<plants_pos>()) pp->Refresh();
        o->set_active(CanDraw(c.point, false) && !OnPlaceGround(c.point));
    }
    // A routine already under way is left to finish; slots it has passed are still missing on a
    // later frame and start it again then.
    if (missing && !m_plants_routine.running()) m_plants_routine = start_routine(plants_routine(true));
}

// --- creation ----------------------------------------------------------------------

void prepare_planet_body_meshes() {
    // Builds the shared meshes ahead of time; the cap and shell spheres would otherwise be made
    // during the first create_planet_body.
    base_sphere_template();
    cap_sphere_template();
    shell_sphere_template();
}

planet& create_planet_body(platform::scene& s, PlanetData& record, const terrain_shape_preset& shape,
                           const terrain_ground_look& ground, const platform::shader_registry& shaders,
                           platform::object* parent, planet_hooks hooks) {
    // The derived values go into the record first, because the generator's shape and the planet's
    // own copy are both taken from it. With size 4000 and terrain_height 40 the surface radius is
    // 2010 and the water stands at 2030.
    record.terrain_height = shape.terrain_height;
    record.texture_size = shape.texture_size;
    record.surface_heigh = 10.0f + record.size * 0.5f;
    record.water_level = record.has_water ? record.surface_heigh + shape.terrain_height * 0.5f : 0.0f;

    platform::object& body = s.create(record.planet_name.empty() ? "planet" : record.planet_name, parent);
    // find_child looks these up by name later, so the names are part of the contract: plants grow
    // under one, minerals under another.
    for (const char* name : {"objects", "plants", "minerals", "colliders"}) s.create(name, &body);

    planet& p = body.add<planet>();
    p.hooks = std::move(hooks);
    p.m_shaders = &shaders;
    p.look = ground;
    // Blank until the body's build arrives (see apply_planet_bodies); the
    // materials can point at them already.
    const auto blank_ground = [] {
        auto tex = std::make_unique<platform::texture2d>(k_ground_texture_size, k_ground_texture_size);
        tex->set_wrap(platform::texture_wrap::repeat);
        tex->set_filter(platform::texture_filter::trilinear);
        return tex;
    };
    p.sand_tex = blank_ground();
    p.grass_base_tex = blank_ground();
    p.grass_second_tex = blank_ground();
    p.rocks_tex = blank_ground();
    // Taken after the four textures exist, as it holds references to them.
    const PlanetTextures texs = p.textures();

    // Height function first: every query below rests on it.
    platform::object& gen_obj = s.create("mesh_generator", &body);
    MeshGenerator& gen = gen_obj.add<MeshGenerator>();
    planet_shape ps;
    ps.size = record.size;
    ps.surface_heigh = record.surface_heigh;
    ps.terrain_height = record.terrain_height;
    ps.water_level = record.water_level;
    ps.has_water = record.has_water;
    ps.texture_size = record.texture_size;
    gen.Init(planet_surface(ps, record.seed, shape.noise), &texs, &shaders);
    p.mesh_generator = &gen;

    // Far base sphere: its lifted mesh and splat come with the build.
    platform::object& base = s.create("planet_base", &body);
    auto& base_r = base.add<platform::mesh_renderer>();
    base.set_local_scale(vec3(record.size * 0.5f));
    p.base_splat = std::make_unique<platform::texture2d>(k_base_splat_size, k_base_splat_size);
    p.base_splat->set_wrap(platform::texture_wrap::clamp);
    TextureGenerator::ApplyMaterial(base_r, &texs, record.texture_size, p.base_splat.get(), true,
                                    record.has_water, false, shaders, &p.base_water);
    // Queued after gen.Init, because the build works from the generator's height function. The
    // weak body lets a planet that leaves early drop out of the queue.
    pending_bodies().push_back({&p, &s, planet_body_build_for(gen.surface, record.seed, ground),
                                s.time().frame_count + k_body_frames});

    // Ocean.
    platform::object& water = s.create("water", &body);
    auto& water_r = water.add<platform::mesh_renderer>();
    water_r.set_mesh(std::make_unique<platform::mesh>(cap_sphere_template()));
    if (auto m = make_material(shaders, "Velmora/Lit")) {
        m->set_color("_Color", ground.water_color);
        water_r.set_material(std::move(m));
    }
    // The cap sphere has radius 1, so the scale is the water radius itself.
    if (record.has_water) water.set_local_scale(vec3(record.water_level));
    water.set_active(false);

    // Shells: the atmosphere (seen from inside, shown while there) and the
    // aura (its outer rim, seen from space).
    for (const char* name : {"atmosphere", "aura"}) {
        platform::object& shell = s.create(name, &body);
        auto& r = shell.add<platform::mesh_renderer>();
        r.set_mesh(std::make_unique<platform::mesh>(shell_sphere_template()));
        if (auto m = make_material(shaders, "Velmora/SplatAtmosphere")) {
            m->set_color("_Color", ground.atmosphere_color);
            const bool aura = std::string_view(name) == "aura";
            m->set_cull(aura ? platform::cull_mode::back : platform::cull_mode::off);
            m->set_float("_Alfa", aura ? 0.8f : 1.0f);
            r.set_material(std::move(m));
        }
        shell.set_local_scale(vec3(record.size * 1.06f));
        // The atmosphere waits for PlayerOnPlanet to switch it on. The aura shows from the start,
        // except on a planet without air.
        if (std::string_view(name) == "atmosphere" || record.atmosphere_type == AtmosphereType::none)
            shell.set_active(false);
    }

    // Clouds draw their rotations now, in the entry's order.
    platform::object& clouds_obj = s.create("clouds", &body);
    planet_clouds& cl = clouds_obj.add<planet_clouds>();
    cl.Create(nullptr);
    // p.clouds stays null on an airless planet, and the later code takes that as having no clouds
    // to drive.
    if (record.atmosphere_type == AtmosphereType::none)
        clouds_obj.set_active(false);
    else
        p.clouds = &cl;

    // The look's plant kinds: meshes made as each is first grown; their
    // colours live in the vertices, so the material only tints.
    p.m_plant_meshes.resize(ground.plants.size() + ground.underwater_plants.size());
    p.m_grass_mesh = make_grass_tuft_mesh();
    p.m_plant_material = make_material(shaders, "Velmora/Lit");
    p.m_grass_material = make_material(shaders, "Velmora/Lit");
    if (p.m_grass_material) p.m_grass_material->set_color("_Color", vec4(ground.grass, 1.0f));

    planet_distance_lod& lod = body.add<planet_distance_lod>();
    lod.ground_type = int(record.ground_type);
    // Set before p.Init, so that resolve_viewer can hand the viewer to the level of detail.
    p.lod = &lod;

    // Must come before Init, which copies the record.
    record.planet_obj = &body;
    p.Init(record, ground, nullptr);
    lod.Init(record.size);
    return p;
}

void planet::apply_body(const planet_body_surface& built) {
    if (platform::object* base = owner().find_child("planet_base")) {
        if (auto* r = base->get<platform::mesh_renderer>()) {
            const unit_base_sphere& unit = base_sphere_template();
            auto m = std::make_unique<platform::mesh>();
            m->set_positions(built.positions);
            m->set_normals(built.normals);
            // The build moves the vertices but keeps their order and number, so texture
            // coordinates and triangles come from the shared unit sphere.
            m->set_uvs(unit.uvs);
            m->set_indices(unit.indices);
            r->set_mesh(std::move(m));
        }
    }
    if (base_splat) {
        base_splat->set_pixels(built.splat);
        base_splat->apply();
    }
    // The order has to match that of built.ground, since the two are paired by index.
    platform::texture2d* ground[4] = {sand_tex.get(), grass_base_tex.get(), grass_second_tex.get(),
                                      rocks_tex.get()};
    for (int i = 0; i < 4; ++i) {
        if (!ground[i]) continue;
        ground[i]->set_pixels(built.ground[i]);
        ground[i]->apply();
    }
    // What the build logged counts as logged for this planet.
    if (MeshGenerator* g = mesh_generator.get()) {
        g->surface.range_log.above_one_logged |= built.range_log.above_one_logged;
        g->surface.range_log.below_zero_logged |= built.range_log.below_zero_logged;
    }
    m_body_whole = true;
}

size_t apply_planet_bodies(const planet* until) {
    std::deque<pending_body>& q = pending_bodies();
    // If the wanted planet is not queued, nothing is done; otherwise the loop below would find no
    // place to stop and empty the queue.
    if (!until ||
        std::none_of(q.begin(), q.end(), [until](const pending_body& e) { return e.body.get() == until; }))
        return 0;
    size_t applied = 0;
    while (!q.empty()) {
        // Ignores due frames. With A, B and C queued and B asked for, A and B are made whole, C
        // stays and the result is 2. The entry leaves the queue before its build is waited for.
        const pending_body next = std::move(q.front());
        q.pop_front();
        planet* p = next.body.get();
        if (!p) continue;                  // left before it was whole: nothing to wait for
        p->apply_body(*next.build.get());  // waits when the workers are behind
        ++applied;
        if (p == until) break;
    }
    return applied;
}

size_t apply_due_planet_bodies(const platform::scene& s) {
    std::deque<pending_body>& q = pending_bodies();
    std::vector<body_allowance>& all = allowances();
    const std::uint64_t frame = s.time().frame_count;
    auto mine = std::find_if(all.begin(), all.end(), [&s](const body_allowance& a) { return a.scene == &s; });
    if (mine == all.end()) mine = all.insert(all.end(), {&s, frame, k_bodies_per_frame});
    // The allowance is renewed on the scene's next frame. Within one frame the first caller may
    // use up both places, and the other planets of the scene then apply nothing.
    if (mine->frame != frame) *mine = {&s, frame, k_bodies_per_frame};
    size_t applied = 0;
    // In creation order within the scene; another scene's bodies neither
    // wait for these nor hold them up.
    for (auto e = q.begin(); e != q.end() && applied < mine->left;) {
        planet* p = e->body.get();
        // Entries of planets that are gone are removed whichever scene they belonged to.
        if (!p) {
            e = q.erase(e);
            continue;
        }
        if (e->scene != &s) {
            ++e;
            continue;
        }
        // Nothing further back in this scene can be due sooner, as entries are queued in frame
        // order with the same delay.
        if (frame < e->due_frame) break;
        // Moved out first, because erasing destroys the entry that holds it.
        const planet_body_build build = std::move(e->build);
        e = q.erase(e);
        p->apply_body(*build.get());  // waits when the workers are behind
        ++applied;
    }
    // Has to come before the erase below, which can remove or shift the element mine points to.
    mine->left -= applied;
    std::erase_if(all, [&q](const body_allowance& a) {
        return std::none_of(q.begin(), q.end(), [&a](const pending_body& e) { return e.scene == a.scene; });
    });
    return applied;
}

void finish_planet_bodies() {
    while (!pending_bodies().empty()) {
        // Dead entries at the back are dropped until the last one has a living planet; asking for
        // that one then drains the queue up to it in creation order.
        const planet* last = pending_bodies().back().body.get();
        if (!last) {
            pending_bodies().pop_back();
            continue;
        }
        apply_planet_bodies(last);
    }
}

void planet::RefreshPlanetObjects() {
    MeshGenerator* g = mesh_generator.get();
    if (!g) return;
    // The list is rebuilt whole from the objects that exist now. Jobs already submitted work on
    // their own copy of the surface, so the new levelling shows in builds asked for after this
    // call.
    g->surface.planet_objects.clear();
    for (const PlanetObject& po : planet_data.planet_objects) {
        if (const platform::object* o = po.obj.get())
            g->surface.planet_objects.push_back(site_for(*o, o->position() - center()));
    }
}
