#pragma once
// The planet's surface mesh generator: the height function of its planet,
// the queue that builds terrain pieces on the workers and installs them a
// few per frame, the splat materials and the fade-in of new pieces. Lives on a child of the planet at its
// centre, unrotated and unscaled; piece objects are its children.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/jobs.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "terrain/terrain_height.h"
#include "terrain/terrain_piece.h"

class planet_distance_lod;

// Object layers of the planet surface (ray-cast masks use them).
inline constexpr int k_layer_terrain = 9;  // terrain pieces
inline constexpr int k_layer_planet = 10;  // collision meshes of the ground

inline constexpr std::string_view k_shader_splat = "Velmora/SplatSurfaceShader";
inline constexpr std::string_view k_shader_splat_no_fog = "Velmora/SplatSurfaceNoFog";
inline constexpr std::string_view k_shader_splat_hilight = "Velmora/SplatSurfaceStartHilight";

// Ground textures of a planet look. Not owned: the planet body owns the
// generated textures and outlives its pieces.
struct PlanetTextures {
    platform::weak<const platform::texture> sand;
    platform::weak<const platform::texture> grass_base;
    platform::weak<const platform::texture> grass_second;
    platform::weak<const platform::texture> rocks;
    platform::vec4 water_color{0.1f, 0.3f, 0.8f, 1.0f};
};

namespace TextureGenerator {

// A splat texture for any uv-mapped mesh (the base sphere), walking its
// triangles; size below 2 is taken as 2.
std::unique_ptr<platform::texture2d> GenerateTextureForMesh(planet_surface& surface, const platform::mesh& m,
                                                            int texture_size);
// Gives the renderer a new material of the right shader and fills it. The
// 1x1 water texture of a wet base sphere goes to `water_texture`, which the
// caller keeps as long as the material. Returns false (renderer untouched)
// when the shader is not registered.
bool ApplyMaterial(platform::mesh_renderer& rend, const PlanetTextures* textures, float texture_scale,
                   const platform::texture* splat, bool is_base, bool has_water, bool renew,
                   const platform::shader_registry& shaders,
                   std::unique_ptr<platform::texture2d>* water_texture = nullptr);

}  // namespace TextureGenerator

// Fades a new piece in, then switches it to the normal shader.
class terrain_hilighter final : public platform::component {
public:
    float time = 0.5f;
    float timer = 0.0f;
    bool can = true;
    bool change_shader = true;
    bool reset_on_enable = false;
    float end_val = 1.0f;
    platform::weak<platform::mesh_renderer> rend;
    platform::weak<const platform::shader> normal_shader;

    void on_create() override;
    void on_enable() override;
    void on_update(float dt) override;
};

// One piece built off the main thread: everything up to the GPU objects.
struct piece_build {
    piece_geometry geometry;
    std::vector<platform::vec4> splat;  // resolution squared
    int resolution = 0;
    height_range_log range_log;  // what the build logged
};
// Pure: works on its own copy of the height function.
piece_build build_piece(planet_surface surface, const TerrainPiece& piece, int resolution, bool add_down);

class MeshGenerator final : public platform::component {
public:
    MeshGenerator() = default;
    // Builds on the way belong to this generator's pieces.
    MeshGenerator(const MeshGenerator&) = delete;
    MeshGenerator& operator=(const MeshGenerator&) = delete;

    int hi_resolution = 20;
    int low_resilution = 5;
    planet_surface surface;  // the planet's height function
    PlanetTextures textures;
    bool has_textures = false;
    platform::weak<planet_distance_lod> lod_man;

    // Takes the planet's height function and look; finds the level-of-detail
    // component among the parents. The registry must outlive the generator.
    void Init(planet_surface s, const PlanetTextures* texs, const platform::shader_registry* shaders);

    platform::vec3 GetPointOnSphere(const platform::vec3& p, bool down) {
        return surface.GetPointOnSphere(p, down);
    }

    // Builds and installs the piece's mesh, splat and material here and now.
    void GenerateGrid(TerrainPiece& tp, int resolution, bool add_down);
    // The queue step: installs the builds that are due, k_piece_frames
    // after they were asked for, waiting if the workers are behind, so what
    // is installed when never depends on thread timing (new pieces at most
    // k_new_pieces_per_frame a frame, in the order asked for; the pieces
    // re-levelled together all in the same frame),
    // builds here and now the unbuilt pieces within the collision mesh's
    // reach of the viewer, then asks the workers for the rest.
    void on_update(float dt) override;
    static constexpr size_t k_new_pieces_per_frame = 8;
    static constexpr std::uint64_t k_piece_frames = 2;
    // Builds asked for and not yet installed, at most: without workers they
    // run as they are asked, so this bounds a frame's work too.
    static constexpr size_t k_builds_in_flight = 8;

    const platform::shader_registry* shaders() const { return m_shaders; }
    std::uint64_t builds() const { return m_builds; }
    size_t builds_in_flight() const { return m_pending.size(); }

private:
    // What a build was asked for, to find the piece again and to tell a
    // build that the level of detail overtook (moved corners, other level).
    struct pending_piece {
        TerrainPiece* piece = nullptr;
        std::uint64_t id = 0;
        std::array<platform::vec3, 4> corners{};
        bool low = false;
        std::uint64_t group = 0;  // re-levelled pieces asked for in one frame; 0 for new ones
        std::uint64_t due_frame = 0;
    };
    void install(TerrainPiece& tp, piece_build built);
    void take_builds();
    void build_ground_underfoot();
    void ask_builds();
    TerrainPiece* live_piece(const pending_piece& p) const;

    const platform::shader_registry* m_shaders = nullptr;
    std::uint64_t m_builds = 0;
    std::uint64_t m_next_id = 1;
    std::uint64_t m_next_group = 1;
    std::deque<pending_piece> m_pending;
    platform::result_queue<piece_build> m_results;
};
