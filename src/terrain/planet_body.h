#pragma once
// The planet body: one planet of the current system with its atmosphere
// shells, day and night, ocean, fog, near/far shader switch, atmosphere
// harm, gatherable resources, plants and grass recycled around the viewer,
// and clouds; and the surface queries the rest of the game asks (all on
// the analytic height function, no ray casts).
//
// Created with its hierarchy by create_planet_body() when a system is
// entered; owned by the scene, destroyed with the system. Templates of
// plants, grass and resources, the player's damage and the controller's
// orbit notice come in through planet_hooks; without hooks the planet uses
// plain generated plants and skips what it cannot make. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "terrain/mesh_generator.h"
#include "terrain/planet_build.h"
#include "terrain/planet_look.h"
#include "terrain/terrain_presets.h"
#include "universe/universe_records.h"

class planet_distance_lod;

// A point on the surface, its normal and the probed direction.
struct RayHitPos {
    platform::vec3 point{0.0f};
    platform::vec3 normal{0.0f};
    platform::vec3 direction{0.0f};
};

struct PlanetPlantsDraw {
    bool draw = true;
    platform::weak<platform::object> obj;
};

struct PlanetResourceObject {
    ResourseObjectType res_type = ResourseObjectType::raw;
    RawMaterialType raw_material = RawMaterialType::iron;
    int count = 0;
    platform::vec3 pos{0.0f};  // from the centre, length size * 0.5
    platform::weak<platform::object> obj;
    float size = 1.0f;
};

struct planet_hooks {
    // The controller's current camera, asked every frame. Without it the
    // planet keeps the viewer it has while that stays active, else follows
    // find_viewer (planet_lod.h).
    std::function<platform::object*()> viewer;
    // Gives a new plant of `kind` (built, placed and solid) its harvest: the
    // controller adds the mineral that the tool wears down for `count` of
    // the kind's material. Without it plants are scenery.
    std::function<void(platform::object& plant, const plant_template& kind, int count)> dress_plant;
    // A mineral or resource object for a record, placed by the planet.
    std::function<platform::object*(const PlanetResourceObject& record, platform::object& parent)>
        make_resource;
    // The player's AddDamage while a player character is on this planet.
    std::function<void(float amount, AtmosphereType type, bool is_damage)> add_damage;
    std::function<void(bool near, platform::object& planet)> ship_near_orbit;
};

struct CloudColor {
    platform::weak<platform::particle_emitter> parts;
    platform::vec4 col{1.0f};
};

class planet_clouds final : public platform::component {
public:
    int clouds_count = 20;
    float clouds_alfa = 1.0f;
    platform::weak<platform::object> root;
    std::vector<CloudColor> clouds;
    platform::routine_handle switch_routine;

    // Makes the clouds under child "root": one random rotation each from the
    // shared generator (these draws are part of the entry's fixed order).
    void Create(const platform::material* cloud_material);
    void SetIsOn(bool b, float dist);
    void SetShipDist(float d, float day);

private:
    platform::routine switch_on(float dist);
};

// Writes its object's world position into its material's "_RealPosition".
class plants_pos final : public platform::component {
public:
    void on_create() override { Refresh(); }
    void Refresh();
};

class planet final : public platform::component {
public:
    planet() = default;
    planet(const planet&) = delete;
    planet& operator=(const planet&) = delete;

    // Settings.
    int plants_count = 100;
    int plants_dist = 50;
    int grass_count = 50;
    float grass_dist = 30.0f;
    int max_minerals_around = 10;
    // Resources are pruned beyond this from the viewer's point...
    float mineral_keep_dist = 300.0f;
    // ...so they are placed within it (asked for 1000, they vanished a frame
    // after appearing).
    float max_create_obj_mineral_dist = 250.0f;
    float planeary_fog = 0.02f;
    platform::vec4 underwater_color{0.05f, 0.15f, 0.3f, 1.0f};
    // The random surface searches give up after this many draws and return
    // the best candidate seen.
    int max_search_attempts = 64;

    // State.
    PlanetData planet_data;
    terrain_ground_look look;
    planet_hooks hooks;
    platform::weak<platform::object> target;  // the viewer (current camera); see planet_hooks::viewer
    platform::weak<platform::sun_light> sun;
    platform::weak<platform::render_settings> settings;
    bool atmosphere_is_on = false;
    bool is_underwater = false;  // set by the player character
    bool player_on_planet = false;
    platform::vec3 dir_to_planet{0.0f};
    platform::vec3 pos_on_planet{0.0f};
    float atmosphere_alfa = 0.0f, night_alfa = 1.0f, angle_with_sun = 0.0f;
    float planet_dist = 0.0f, dist_to_planet = 0.0f, atmosphere_dist = 0.0f;
    platform::vec4 cur_fog_color{0.0f};
    std::vector<PlanetPlantsDraw> plants, grass;
    std::vector<PlanetResourceObject> planet_mineral_objs;
    platform::vec3 mineral_updater_last_pos{0.0f};  // planet-local
    float mineral_updater_max_dist = 20.0f;
    platform::weak<MeshGenerator> mesh_generator;
    platform::weak<planet_distance_lod> lod;
    platform::weak<planet_clouds> clouds;

    // Set-up after the hierarchy exists; see create_planet_body.
    void Init(const PlanetData& record, const terrain_ground_look& ground, platform::object* viewer);

    void on_update(float dt) override;
    void PlayerOnPlanet(bool b);
    // Copies the special places of planet_data (after the entry placed them)
    // into the height function, which then levels the ground under them.
    // Affects pieces built afterwards.
    void RefreshPlanetObjects();

    // Queries; positions in world coordinates unless said otherwise.
    RayHitPos GetPosOnPlanet(const platform::vec3& dir, bool water_filter);
    platform::vec3 GetPosOnSphere(const platform::vec3& dir);  // relative to the centre
    RayHitPos GetRandomPosOnPlanet();
    RayHitPos GetRandomPosOnPlanetDayTime(bool day);
    RayHitPos GetRandomPointAroundPos(const RayHitPos& hit, float min_dist, float max_dist,
                                      bool can_underwater, bool check_spole);
    platform::vec3 CalcNormal(const platform::vec3& pos, const platform::vec3& norm);
    bool IsUnderwaterPoint(const platform::vec3& pos, float offcet);
    bool CanDraw(const platform::vec3& pos, bool only_upwater);
    // Within the levelled ground of a special place, where no plant or
    // grass is shown (a tree through a wall would spoil the place).
    bool OnPlaceGround(const platform::vec3& pos) const;
    float GetPlanetDist() const { return planet_dist; }
    float GetPlanetSurfaceRadius() const { return planet_data.surface_heigh; }

    // Per-frame parts, public for tests.
    void UpdateAtmosphereHarm(float dt);
    void UpdateResources();
    // Slots that fell behind move ahead of the viewer; after a step longer
    // than their radius (a teleport) nothing of the old ring is left to
    // extend, so they are scattered around the viewer instead.
    void RecyclePlants(float dt, const platform::vec3& up, const platform::vec3& forward);
    // Hides the base sphere under the built terrain pieces.
    void UpdateBaseCut(const platform::vec3& up);
    void UpdateSky(const platform::vec3& up);
    static constexpr float k_sun_disc = 0.035f;  // radians: a disc that reads on a phone
    // Surface points recomputed by the last RecyclePlants (counts the work).
    int recycle_candidates = 0;

    platform::vec3 center() const { return owner().position(); }
    // Whether the lifted base sphere, its splat and the ground textures have
    // arrived from the body's build (apply_planet_bodies).
    bool body_whole() const { return m_body_whole; }
    void apply_body(const planet_body_surface& built);
    // The base sphere's generated splat and the ground textures, owned here.
    std::unique_ptr<platform::texture2d> base_splat, base_water, sand_tex, grass_base_tex, grass_second_tex,
        rocks_tex;
    PlanetTextures textures() const;

private:
    platform::routine plants_routine(bool b);
    platform::routine resource_routine();
    void place_plant(PlanetPlantsDraw& slot, const RayHitPos& at);
    platform::object* make_plant(platform::object& root, const plant_template& kind);
    void make_resource_record();
    RayHitPos point_on_move(const platform::vec3& pos, const platform::vec3& norm, float dist, bool normal,
                            const platform::vec3& motion);
    bool is_underwater_plant(const platform::object& o) const;
    platform::object* resolve_viewer();
    platform::routine_handle m_plants_routine, m_resource_routine;
    float m_harm_timer = 0.0f;
    // The viewer's last ground point, planet-local: a floating-origin shift
    // moves planet and viewer together and must not read as motion.
    bool m_have_last_pos = false;
    platform::vec3 m_last_local{0.0f};
    // One mesh per plant kind of the look, in the order of look.plants then
    // look.underwater_plants; vertex colours, so one material serves all.
    std::vector<std::unique_ptr<platform::mesh>> m_plant_meshes;
    std::unique_ptr<platform::mesh> m_grass_mesh;
    std::unique_ptr<platform::material> m_plant_material, m_grass_material;
    bool m_warned_no_plants = false;
    const platform::shader_registry* m_shaders = nullptr;
    bool m_body_whole = false;
    friend planet& create_planet_body(platform::scene&, PlanetData&, const terrain_shape_preset&,
                                      const terrain_ground_look&, const platform::shader_registry&,
                                      platform::object*, planet_hooks);
};

// Frames from a body's creation to the one that makes it whole. The frame
// is fixed, not "when the workers are done", so what the game does never
// depends on thread timing; if the workers are behind, that frame waits.
inline constexpr std::uint64_t k_body_frames = 8;

// Makes whole, in the order the planets were created, every pending body up
// to `until`, due or not, waiting for their builds. Returns how many were
// made whole (0 when `until` is not pending). Main thread.
size_t apply_planet_bodies(const planet* until);
// Makes whole the bodies of `s` that are due (k_body_frames after their
// creation, in s's frames), in creation order, two per frame of `s` at most
// however many of its planets call it. Planets call it every frame; main
// thread.
size_t apply_due_planet_bodies(const platform::scene& s);
// Waits for every pending build and makes all those bodies whole.
void finish_planet_bodies();

// Builds the meshes every body starts from (else made on first use), so the
// first entry does not pay for them. Main thread.
void prepare_planet_body_meshes();

// Builds a planet body for a record under `parent` (position it afterwards
// or before; planets are never rotated): base sphere, ocean, shells, clouds,
// mesh generator, level of detail and the planet component, then runs Init.
// The base sphere's lift and splat and the ground textures are built on the
// game's pool (or found kept from an earlier visit) and arrive k_body_frames
// later, with any number of workers.
// Writes the shape's terrain_height, texture_size and water_level into the
// record so both sides agree. Draws `clouds_count` rotations from the shared
// generator.
planet& create_planet_body(platform::scene& s, PlanetData& record, const terrain_shape_preset& shape,
                           const terrain_ground_look& ground, const platform::shader_registry& shaders,
                           platform::object* parent = nullptr, planet_hooks hooks = {});
