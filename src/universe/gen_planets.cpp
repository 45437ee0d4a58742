#include "universe/gen_planets.h"

#include <algorithm>
#include <limits>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/render.h"
#include "universe/name_generator.h"
#include "universe/obj_id.h"
#include "universe/planet_records.h"

namespace {

constexpr int k_direction_attempts = 16;

// Turns the up axis onto dir; the identity for a direction too short to have one.
platform::quat up_to(const platform::vec3& dir) {
    return platform::from_to_rotation(platform::k_up, platform::normalized(dir));
}

void sync_physics(platform::scene& s) {
    if (platform::physics_world* w = platform::physics_world::of(s)) w->sync_transforms();
}

}  // namespace

platform::vec3 DrawDirection() {
    platform::xorshift_random& rnd = platform::global_random();
    for (int i = 0; i < k_direction_attempts; ++i) {
        const platform::vec3 d = platform::normalized(rnd.inside_unit_sphere());
        if (d != platform::vec3(0.0f)) return d;
    }
    return platform::k_up;
}

// An entry under way: the records still to build and where the entry stands
// in the shared generator between its steps.
struct gen_planets::entry {
    SpaceSystemInfo info;
    std::vector<PlanetData> records;
    size_t planet = 0;  // the record being built
    size_t place = 0;   // its next place; 0 before its body
    bool body_made = false;
    std::vector<PlanetObjectType> missing;  // of the current planet
    platform::xorshift_state rng;
    std::uint64_t last_frame = 0;  // one step a frame
};

gen_planets::gen_planets() = default;
gen_planets::~gen_planets() = default;

int gen_planets::AddPaintSystemReady(ready_handler handler) {
    const int key = m_next_key++;
    m_ready.emplace_back(key, std::move(handler));
    return key;
}

void gen_planets::RemovePaintSystemReady(int key) {
    std::erase_if(m_ready, [key](const auto& h) { return h.first == key; });
}

bool gen_planets::FindRawMatInPlanets(RawMaterialType t) const {
    return std::any_of(planets_in_system.begin(), planets_in_system.end(), [t](const PlanetData& p) {
        return std::find(p.minerals.begin(), p.minerals.end(), t) != p.minerals.end();
    });
}

platform::object& gen_planets::PlanetsRoot() {
    if (platform::object* r = m_root.get()) return *r;
    platform::scene& s = owner_scene();
    if (planets_root* found = s.find_first<planets_root>()) {
        m_root = &found->owner();
    } else {
        platform::object& r = s.create("space_system");
        r.add<planets_root>();
        m_root = &r;
    }
    return *m_root.get();
}

void gen_planets::ClearSystem() {
    platform::object& root = PlanetsRoot();
    for (planet_body* body : root.get_all_in_children<planet_body>(true))
        owner_scene().destroy(body->owner());
    planets_in_system.clear();
}

void gen_planets::AddSphere(platform::object& o, const platform::vec4& color, bool transparent) {
    if (!shaders) return;
    const platform::shader* sh = shaders->find(transparent ? "Velmora/Transparent" : "Velmora/Lit");
    if (!sh) return;
    if (!m_sphere) m_sphere = platform::mesh::make_uv_sphere(1.0f, 48, 24);
    auto& r = o.add<platform::mesh_renderer>();
    r.set_shared_mesh(m_sphere.get());
    auto mat = std::make_unique<platform::material>(*sh);
    mat->set_color("_Color", color);
    r.set_material(std::move(mat));
}

platform::object& gen_planets::CreatePlanetBody(PlanetData& record, int index) {
    platform::xorshift_random& rnd = platform::global_random();
    platform::object* body = nullptr;
    if (body_factory.create) {
        // The body's clouds draw now, but the body is shaped by the terrain
        // preset, which is drawn after them (and after the look). Look ahead
        // for it and rewind, so that the body's own cloud draws and the picks
        // that follow land exactly where they fall without a factory.
        const platform::xorshift_state at_body = rnd.state();
        for (int c = 0; c < clouds_count; ++c) rnd.rotation();
        const platform::xorshift_state after_clouds = rnd.state();
        const PlanetContent* look = GetPlanetContent(*data, record.atmosphere_type);
        const PlanetPresset* preset = DrawPlanetPresset(record.atmosphere_type);
        rnd.set_state(at_body);
        body = &body_factory.create(record, index, preset, look, PlanetsRoot());
        if (rnd.state() != after_clouds) {
            // Every later system object would get another identifier.
            platform::log_error(platform::cat("gen_planets: the body of '", record.planet_name,
                                              "' drew other than its ", clouds_count,
                                              " cloud rotations; the generator is put back"));
            rnd.set_state(after_clouds);
        }
        record.planet_obj = body;
    } else {
        body = &owner_scene().create(record.planet_name, &PlanetsRoot());
        record.planet_obj = body;
        // The children the planet template carries, so later parts find them.
        for (const char* child : {"water", "objects", "atmosphere", "aura", "plants", "planet_base"}) {
            owner_scene().create(child, body);
        }
        // Each cloud of the body draws one rotation at creation.
        for (int c = 0; c < clouds_count; ++c) rnd.rotation();
    }
    body->add<planet_body>().planet_index = index;
    // The planet's identifier comes first in hierarchy order, before its places.
    if (!body->get<obj_id>()) body->add<obj_id>();
    return *body;
}

const PlanetPresset* gen_planets::DrawPlanetPresset(AtmosphereType atm) {
    int collected = 0;
    for (const PlanetPresset& p : data->planet_presets)
        collected += static_cast<int>(std::count(p.atmospheres.begin(), p.atmospheres.end(), atm));
    int pick = platform::global_random().range(0, collected);
    const PlanetPresset* chosen = nullptr;
    for (const PlanetPresset& p : data->planet_presets) {
        for (AtmosphereType a : p.atmospheres) {
            if (a == atm && pick-- == 0) chosen = &p;
        }
    }
    return chosen;
}

void gen_planets::GeneratePlanet(PlanetData& record) {
    const PlanetPresset* chosen = DrawPlanetPresset(record.atmosphere_type);
    if (!chosen) {
        platform::log_error(platform::cat("gen_planets: no terrain preset for atmosphere ",
                                          static_cast<int>(record.atmosphere_type)));
    }
    record.surface_heigh = 10.0f + record.size * 0.5f;
    // A real body has shaped its terrain already and written its numbers
    // into the record; the queries answer with those, so they stay.
    if (body_factory.create) return;
    if (chosen) {
        record.texture_size = chosen->texture_size;
        record.terrain_height = chosen->terrain_height;
    }
    record.water_level = record.has_water ? record.surface_heigh + record.terrain_height * 0.5f : 0.0f;
}

platform::vec3 gen_planets::PlacePlanet(const PlanetData& record, int index) {
    platform::xorshift_random& rnd = platform::global_random();
    platform::vec3 best{0.0f};
    float best_clearance = -std::numeric_limits<float>::infinity();
    for (int attempt = 0; attempt < k_max_placement_attempts; ++attempt) {
        const platform::vec3 dir = DrawDirection();
        const float r = rnd.range(min_orbit, max_orbit);
        const platform::vec3 candidate = dir * r;
        // Clearance: how far the nearest placed planet is beyond the minimum spacing.
        float clearance = std::numeric_limits<float>::infinity();
        for (int j = 0; j < index; ++j) {
            const PlanetData& other = planets_in_system[static_cast<size_t>(j)];
            const platform::object* o = other.planet_obj.get();
            if (!o) continue;
            const float need = 0.5f * record.size + 0.5f * other.size + k_spacing;
            clearance = std::min(clearance, glm::distance(candidate, o->position()) - need);
        }
        if (clearance >= 0.0f) return candidate;
        if (clearance > best_clearance) best_clearance = clearance, best = candidate;
    }
    platform::log_warning(platform::cat("gen_planets: planet '", record.planet_name, "' placed after ",
                                        k_max_placement_attempts, " attempts, ", -best_clearance,
                                        " too close"));
    return best;
}

void gen_planets::GenPlanetsObjects(PlanetData& record, size_t from, size_t count,
                                    std::vector<PlanetObjectType>& missing) {
    platform::object* body = record.planet_obj.get();
    if (!body) return;
    platform::object* objects = body->find_child("objects");
    const platform::vec3 centre = body->position();
    const size_t end = std::min(record.planet_objects_types.size(), from + count);
    for (size_t n = from; n < end; ++n) {
        const PlanetObjectType type = record.planet_objects_types[n];
        // A random surface point: steep or underwater points are drawn again.
        // The plain sphere is flat, so only the ocean can refuse, and on a
        // planet with water it covers the sphere (the ocean lies above the
        // base radius); past the cap the place stands on the water surface
        // instead of looping for ever. The count of draws rests on has_water
        // alone, not on a body's water level, so that it is the same with
        // real bodies.
        platform::xorshift_random& rnd = platform::global_random();
        const platform::xorshift_state before = rnd.state();
        platform::vec3 dir{0.0f};
        bool accepted = false;
        for (int i = 0; i < k_max_surface_attempts && !accepted; ++i) {
            dir = DrawDirection();
            accepted = !record.has_water;
        }
        const float radius =
            accepted ? record.surface_heigh : std::max(record.surface_heigh, record.water_level);
        platform::vec3 point = centre + dir * radius;
        if (body_factory.surface_point) {
            // The real surface refuses a number of draws that depends on its
            // relief; identifiers must not, so the search starts from the same
            // numbers and the generator goes on from where the sphere's left it.
            const platform::xorshift_state after = rnd.state();
            rnd.set_state(before);
            point = body_factory.surface_point(record);
            rnd.set_state(after);
        }
        const planet_object_template* t = GetPlanetObjectByType(*data, type);
        if (!t) {
            // Skipped; said once per kind and planet, not once per place.
            if (std::find(missing.begin(), missing.end(), type) == missing.end()) {
                missing.push_back(type);
                platform::log_error(platform::cat("gen_planets: planet '", record.planet_name,
                                                  "': no template for place kind ", static_cast<int>(type),
                                                  "; its places are left out"));
            }
            continue;
        }
        platform::scene& s = owner_scene();
        platform::object& place =
            s.has_template(t->id) ? s.instantiate(t->id, objects) : s.create(t->id, objects);
        place.set_position_and_rotation(point, up_to(point - centre));
        if (!place.get<obj_id>()) place.add<obj_id>();
        record.planet_objects.push_back(PlanetObject{&place});
    }
    if (end == record.planet_objects_types.size() && body_factory.places_ready)
        body_factory.places_ready(record);
}

void gen_planets::CreateSpaceStation(const SpaceSystemInfo& info) {
    platform::scene& s = owner_scene();
    if (platform::object* old = cur_station.get()) s.destroy(*old);
    cur_station.reset();
    const int index = info.space_station_index;
    if (index < 0 || index >= static_cast<int>(data->station_templates.size())) {
        platform::log_error(platform::cat("gen_planets: system ", info.seed, " names station template ",
                                          index, ", which does not exist"));
        return;
    }
    const station_template& t = data->station_templates[static_cast<size_t>(index)];
    platform::object& station =
        s.has_template(t.id) ? s.instantiate(t.id, &PlanetsRoot()) : s.create(t.id, &PlanetsRoot());
    station.set_local_position(k_station_position);
    station.set_local_rotation(platform::angle_axis(180.0f, platform::k_up));
    if (!station.get<obj_id>()) station.add<obj_id>();
    auto& placeholder = station.add<station_placeholder>();
    placeholder.template_index = index;
    placeholder.station_name = name_generator::GenStationName(info.seed);
    // The characters stand at the template's spots ("objs/npc_spots"), in order.
    platform::object* objs = station.find_child("objs");
    if (!objs) objs = &s.create("objs", &station);
    if (objs->get_all_in_children<station_npc>(true).empty()) {
        const platform::object* spots = objs->find_child("npc_spots");
        size_t i = 0;
        for (NPCType npc : t.npcs) {
            platform::object& o = s.create(std::string(save_enum_name(npc)), objs);
            if (spots && i < spots->children().size()) {
                const platform::object& spot = *spots->children()[i];
                o.set_local_position(spot.local_position());
                o.set_local_rotation(spot.local_rotation());
            }
            ++i;
            o.add<station_npc>().npc_type = npc;
            o.add<obj_id>();
        }
    }
    if (shaders && !station.get<platform::mesh_renderer>()) {
        platform::object& hull = s.create("hull", &station);
        hull.set_local_scale(platform::vec3(120.0f, 40.0f, 120.0f));
        AddSphere(hull, {0.75f, 0.75f, 0.8f, 1.0f}, false);
    }
    cur_station = &station;
}

void gen_planets::DressPlainSphere(platform::object& body, const PlanetData& record,
                                   const PlanetContent* look) {
    if (platform::object* base = body.find_child("planet_base")) {
        base->set_local_scale(platform::vec3(record.surface_heigh));
        AddSphere(*base, look ? look->base_color : platform::vec4(0.5f, 0.5f, 0.5f, 1.0f), false);
    }
    if (platform::object* water = body.find_child("water")) {
        water->set_active(record.has_water);
        if (record.has_water) {
            // Just above the plain sphere, so only the rim shows as a sheen.
            water->set_local_scale(platform::vec3(record.water_level));
            platform::vec4 c = look ? look->water_color : platform::vec4(0.1f, 0.3f, 0.8f, 1.0f);
            c.a = 0.35f;
            AddSphere(*water, c, true);
        }
    }
}

void gen_planets::GenSystem(SpaceSystemInfo& info, bool move) {
    StartSystem(info, move);
    if (m_entry) info = m_entry->info;  // with the station the records drew
    FinishSystem();
}

void gen_planets::StartSystem(const SpaceSystemInfo& info, bool move) {
    m_entry.reset();
    m_steps_done = m_steps_total = m_entry_planets = 0;
    is_move_to_system = move;
    if (!data) {
        platform::log_error("gen_planets: no generator data; the system stays empty");
        return;
    }
    ClearSystem();
    system_seed = info.seed;
    platform::xorshift_random& rnd = platform::global_random();
    const platform::xorshift_state outside = rnd.state();
    auto e = std::make_unique<entry>();
    e->info = info;
    e->records = GenSystemPlanetsData(e->info, *data);  // seeds the generator
    planets_in_system.reserve(e->records.size());
    e->rng = rnd.state();
    e->last_frame = owner_scene().time().frame_count;
    rnd.set_state(outside);
    // Each planet: its body, then its places k_places_per_step at a time
    // (one step even without any); then the closing step.
    m_steps_total = 1;
    m_entry_planets = static_cast<int>(e->records.size());
    for (const PlanetData& r : e->records)
        m_steps_total +=
            1 + static_cast<int>(std::max<size_t>(
                    1, (r.planet_objects_types.size() + k_places_per_step - 1) / k_places_per_step));
    m_entry = std::move(e);
}

void gen_planets::FinishSystem() {
    while (m_entry) EntryStep();
}

void gen_planets::on_update(float /*dt*/) {
    if (m_entry && owner_scene().time().frame_count > m_entry->last_frame) EntryStep();
}

void gen_planets::EntryStep() {
    entry& e = *m_entry;
    e.last_frame = owner_scene().time().frame_count;
    ++m_steps_done;
    platform::xorshift_random& rnd = platform::global_random();
    const platform::xorshift_state outside = rnd.state();
    rnd.set_state(e.rng);
    if (e.planet < e.records.size()) {
        const int index = static_cast<int>(e.planet);
        if (!e.body_made) {
            BuildPlanet(e.records[e.planet], index);
            e.body_made = true;
        } else {
            PlanetData& record = planets_in_system.back();
            GenPlanetsObjects(record, e.place, k_places_per_step, e.missing);
            e.place += k_places_per_step;
            if (e.place >= record.planet_objects_types.size()) {
                ++e.planet;
                e.place = 0;
                e.body_made = false;
                e.missing.clear();
            }
        }
        e.rng = rnd.state();
        rnd.set_state(outside);
        return;
    }
    const std::unique_ptr<entry> done = std::move(m_entry);
    FinishEntry(done->info);  // leaves the generator where the entry ends
}

void gen_planets::BuildPlanet(PlanetData& record, int index) {
    platform::object& body = CreatePlanetBody(record, index);
    const PlanetContent* look = GetPlanetContent(*data, record.atmosphere_type);
    if (look) {
        record.ground_type = look->ground_type;
        body.get<planet_body>()->look_index = static_cast<int>(look - data->plants_presets.data());
    }
    GeneratePlanet(record);
    body.set_position(PlacePlanet(record, index));
    sync_physics(owner_scene());
    // A real body carries its own base sphere and ocean.
    if (!body_factory.create) DressPlainSphere(body, record, look);
    planets_in_system.push_back(std::move(record));
}

void gen_planets::FinishEntry(const SpaceSystemInfo& info) {
    platform::scene& s = owner_scene();
    CreateSpaceStation(info);
    if (on_set_planets) on_set_planets(planets_in_system, cur_station.get());

    platform::xorshift_random& rnd = platform::global_random();
    for (obj_id* id : PlanetsRoot().get_all_in_children<obj_id>(true))
        id->SetID("", rnd.range(10000, 99999999));

    platform::object* fields = PlanetsRoot().find_child("asteroid_fields");
    if (!fields) s.create("asteroid_fields", &PlanetsRoot());
    if (on_asteroids) on_asteroids(planets_in_system, cur_station.get());

    // A handler may remove itself or others while the event runs.
    const auto handlers = m_ready;
    for (const auto& h : handlers) h.second(is_move_to_system, planets_in_system);
}
