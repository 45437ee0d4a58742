#pragma once
// The star map in the scene: mirrors the star_map model as chunk and system
// objects, shows and hides chunks by distance from the map camera, picks a
// system under a tap, draws a task route and swaps the sky while shown.
// The model answers every search; this component only adds the view.
//
// Layout: map object / "systems" / "Chunk_<i>" / "root" / system objects;
// the map object also holds "map_sky" (its own render settings) and the
// ring that marks the current system. Markers are flat discs on the map
// plane: the camera looks straight down, so they stay round at any view
// angle, where spheres would stretch toward the screen edges.
// Ownership: the scene owns the objects; the component owns the model and
// the marker meshes. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "services/save_service.h"
#include "universe/star_map.h"
#include "universe/warp_range.h"

// Objects of the map live on their own layer so world cameras can leave them out.
inline constexpr int k_map_layer = 8;

class space_system final : public platform::component {
public:
    SpaceSystemInfo info;
    int index = -1;  // in star_map::systems()
};

// Shows the chunk's "root" while the target is within `distance`.
class distance_active final : public platform::component {
public:
    float distance = 100.0f;
    platform::weak<platform::object> target;
    platform::weak<platform::object> root;

    void Init(float d, platform::object* t);
    void on_update(float dt) override;
};

class map_camera;

class space_map final : public platform::component {
public:
    star_map_settings settings;
    const gen_planets_data* data = nullptr;
    // Deep space: a flat blue-black, no sun; the stars are the map's own field.
    platform::sky_settings map_sky = default_map_sky();
    // Markers are drawn only with shaders (headless runs go without).
    const platform::shader_registry* shaders = nullptr;
    const platform::input_state* input = nullptr;
    float marker_radius = 0.25f;  // picking radius; the drawn disc scales with the planet count
    float route_width = 0.07f;

    // A tap on a system (the controller opens its window).
    std::function<void(space_system&)> on_pick;

    // Builds the model and the map's objects once. The current system is the
    // live save's; searches reach as far as `range` says.
    void Init(save_service& saves, const warp_range& range);
    star_map& model() { return *m_model; }
    const star_map& model() const { return *m_model; }

    std::optional<FindPlanetResylt> GetSpaceSystemBySeed(std::int32_t seed) {
        return m_model->GetSpaceSystemBySeed(seed);
    }
    std::optional<TargetFindResylt> FindAnySystem();
    std::optional<TargetFindResylt> FindRawMatInSpace(RawMaterialType t);
    std::optional<TargetFindResylt> FindNPCInSpace(NPCType t);
    // Seeds from the clock's tick count (100 ns since the start of year 1), low 32 bits.
    std::optional<FindPlanetResylt> FindPlanetAtStart(const PlanetFindData& d);

    // Draws a route, or clears it for none.
    void SetSpacePath(const std::optional<std::vector<std::string>>& path);

    // The map object's visibility; the sky follows. While shown, the map's
    // own settings (map_sky, no fog) are the scene's only enabled ones: the
    // others are disabled, never rewritten, and enabled again on hide, so the
    // world's sky and fog come back as they are then, whatever was set
    // while the map was open. Showing also rings the current system.
    void Show(bool visible);

    space_system* SystemObject(int index) const;
    platform::object* Chunk(int index) const;
    map_camera* Camera() const;
    // The ring around the current system (inactive when that is not on the map).
    platform::object* CurrentSystemRing() const { return m_ring.get(); }

    // The system under a screen point (pixels from the top-left), or null.
    space_system* Pick(const platform::vec2& pixel, platform::ivec2 screen) const;

    void on_update(float dt) override;

private:
    std::int32_t cur_system_seed() const;  // 0 before a game
    std::unique_ptr<star_map> m_model;
    save_service* m_saves = nullptr;
    const warp_range* m_range = nullptr;
    platform::weak<platform::object> m_camera;
    platform::weak<platform::object> m_systems;
    std::vector<platform::weak<platform::object>> m_chunks;
    std::vector<platform::weak<space_system>> m_system_objects;
    platform::weak<platform::render_settings> m_sky;
    std::vector<platform::weak<platform::render_settings>> m_muted_skies;
    platform::weak<platform::object> m_ring;
    std::unique_ptr<platform::mesh> m_marker;
    std::unique_ptr<platform::mesh> m_ring_mesh;
    std::unique_ptr<platform::mesh> m_star_mesh;
    std::unique_ptr<platform::material> m_marker_material;

    static platform::sky_settings default_map_sky();
    void MarkCurrentSystem();
};

// Whether the info window offers a direct warp: a warp engine and a map
// distance not greater than the warp distance (equality allowed, unlike a
// route hop).
enum class warp_offer { warp, far, no_varp };
warp_offer DirectWarpOffer(const platform::vec3& from, const platform::vec3& to, bool has_varp_engine,
                           float varp_dist);
// The systems a warp from `cur` reaches (the offer's rule), nearest first,
// ties in map order; markers are small under a finger, so the map lists them.
std::vector<int> ReachableSystems(std::span<const star_system> systems, int cur, float varp_dist);
