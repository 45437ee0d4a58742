#pragma once
// Entering a star system: the system generator's scene half. Rebuilds the
// planets of a system from its seed under the `space_system` root, places
// them, their special places and the station, gives every object an
// identifier and reports readiness.
//
// Everything is drawn from the shared generator in a fixed order, so that
// positions and identifiers are the same at every visit. Without a body
// factory, planets are plain spheres in their look's colours; the station
// and asteroid fields are placeholders. The draws the real parts make
// (clouds, surface points) are taken here either way, so the numbers do not
// move with the bodies built.
// Ownership: the scene owns everything created; the records of the current
// system live in planets_in_system until the next entry. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/scene.h"
#include "universe/system_data.h"
#include "universe/universe_records.h"

namespace platform {
class mesh;
class shader_registry;
}  // namespace platform

// Marks the scene root under which a system's objects live (named "space_system").
class planets_root final : public platform::component {};

// Placeholder planet body: which record and which look it shows.
class planet_body final : public platform::component {
public:
    int planet_index = -1;  // in gen_planets::planets_in_system
    int look_index = -1;    // in gen_planets_data::plants_presets
};

// Placeholder station until the docking station lands: its name and template.
class station_placeholder final : public platform::component {
public:
    std::string station_name;
    int template_index = -1;
};

// Stand-in for a station character's dialog component.
class station_npc final : public platform::component {
public:
    NPCType npc_type = NPCType::enginer;
};

// Real planet bodies, plugged in from outside (the terrain side provides
// them) so that the universe does not depend on terrain. Without `create`
// planets stay plain spheres. The entry's draws from the shared generator
// are the same with and without a factory, so identifiers and positions do
// not depend on which bodies are built.
struct planet_body_factory {
    // Builds the body of record `index` under `parent`, at the origin, named
    // after the planet, and links record.planet_obj; it may write the
    // record's terrain_height, texture_size and water_level, which the entry
    // then keeps. `preset` is the terrain preset the entry picks for this
    // planet (null when the data has none for its atmosphere), `look` the
    // look preset it picks (its plants, ground and colours). Called where
    // the body's clouds take their rotations from the shared generator; it
    // must take exactly `clouds_count` rotations and nothing else.
    std::function<platform::object&(PlanetData& record, int index, const PlanetPresset* preset,
                                    const PlanetContent* look, platform::object& parent)>
        create;
    // A random point (world) on the body's real surface for a special place.
    // It may draw as often as it needs: the entry rewinds the generator to
    // where the plain sphere's search would leave it.
    std::function<platform::vec3(PlanetData& record)> surface_point;
    // The record's special places stand; the body may level its ground.
    std::function<void(PlanetData& record)> places_ready;
};

class gen_planets final : public platform::component {
public:
    // Settings (the data outlives the component).
    const gen_planets_data* data = nullptr;
    // Rotations each planet's clouds draw when the body is created.
    int clouds_count = 20;
    // Planets lie at a distance in [min_orbit, max_orbit] from the system centre.
    float min_orbit = 500000.0f;
    float max_orbit = 1000000.0f;
    // Visuals are made only when shaders are given (headless runs go without).
    const platform::shader_registry* shaders = nullptr;
    // Set before the first entry; see planet_body_factory.
    planet_body_factory body_factory;

    // State read by other systems.
    std::vector<PlanetData> planets_in_system;
    std::int32_t system_seed = 0;
    platform::weak<platform::object> cur_station;
    bool is_move_to_system = false;

    // The ready event (move, planets). Handlers are called in the order added.
    using ready_handler = std::function<void(bool move, std::vector<PlanetData>& planets)>;
    int AddPaintSystemReady(ready_handler handler);  // returns a key for removal
    void RemovePaintSystemReady(int key);

    // Hooks for parts that plug in later; each may be empty.
    // The planet-information panel (planets in order, the station, the required minerals).
    std::function<void(const std::vector<PlanetData>&, platform::object* station)> on_set_planets;
    // The asteroid manager's Init with the records and the station.
    std::function<void(const std::vector<PlanetData>&, platform::object* station)> on_asteroids;

    // Enters the system at once: the ready event fires before it returns.
    void GenSystem(SpaceSystemInfo& info, bool move);
    // Enters the system over the coming frames, so that no frame carries the
    // whole entry: now the old system goes and the records are drawn; then
    // one step a frame (a planet's body, up to k_places_per_step of its
    // places); the last step makes the station, the identifiers and the
    // ready event. The shared generator is swapped in for each step and out
    // again, so the entry draws exactly what GenSystem draws, whatever else
    // draws between its steps, and it is left where the entry ends. A new
    // entry drops one under way.
    void StartSystem(const SpaceSystemInfo& info, bool move);
    bool Entering() const { return m_entry != nullptr; }
    // The last entry for a loading bar (all 0 before any): its steps done
    // so far and in all, and the planets it makes.
    int EntryStepsDone() const { return m_steps_done; }
    int EntryStepsTotal() const { return m_steps_total; }
    int EntryPlanets() const { return m_entry_planets; }
    // Does the rest of an entry under way now.
    void FinishSystem();
    void on_update(float dt) override;
    static constexpr size_t k_places_per_step = 6;

    // Some planet of the current system lists t among its minerals.
    bool FindRawMatInPlanets(RawMaterialType t) const;

    // The root everything is created under; made on first use when the
    // scene has none.
    platform::object& PlanetsRoot();

    // Placement limits. Retries beyond these take the best candidate seen,
    // so a crowded or all-ocean planet cannot hang the entry.
    static constexpr int k_max_placement_attempts = 256;
    static constexpr int k_max_surface_attempts = 64;
    static constexpr float k_spacing = 4000.0f;
    static constexpr platform::vec3 k_station_position{0.0f, 0.0f, 3500.0f};

    gen_planets();
    gen_planets(const gen_planets&) = delete;
    ~gen_planets() override;

private:
    struct entry;
    void EntryStep();
    void BuildPlanet(PlanetData& record, int index);
    void FinishEntry(const SpaceSystemInfo& info);
    void ClearSystem();
    platform::object& CreatePlanetBody(PlanetData& record, int index);
    const PlanetPresset* DrawPlanetPresset(AtmosphereType atm);
    void GeneratePlanet(PlanetData& record);
    platform::vec3 PlacePlanet(const PlanetData& record, int index);
    // Places [from, from + count) of the record's kinds; `missing` collects
    // the kinds without a template, said once per planet.
    void GenPlanetsObjects(PlanetData& record, size_t from, size_t count,
                           std::vector<PlanetObjectType>& missing);
    void CreateSpaceStation(const SpaceSystemInfo& info);
    void AddSphere(platform::object& o, const platform::vec4& color, bool transparent);
    void DressPlainSphere(platform::object& body, const PlanetData& record, const PlanetContent* look);

    platform::weak<platform::object> m_root;
    std::unique_ptr<platform::mesh> m_sphere;
    std::vector<std::pair<int, ready_handler>> m_ready;
    std::unique_ptr<entry> m_entry;  // an entry under way
    int m_next_key = 1;
    int m_steps_done = 0;
    int m_steps_total = 0;
    int m_entry_planets = 0;
};

// Unit direction drawn inside the unit sphere and normalised; a point too
// near the centre to have a direction is drawn again (after a few tries, up).
platform::vec3 DrawDirection();
