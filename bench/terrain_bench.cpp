// Terrain costs on one core. Goals: a high piece (20 x 20, mesh and splat)
// under 0.3 ms, the base sphere's splat under 20 ms, steady LOD work under
// 2 ms per frame while walking at running speed, a height sample under
// 150 ns, the noise at least as fast as the scalar reference noise.
#include <benchmark/benchmark.h>
#include <stb/stb_perlin.h>

#include <cmath>
#include <vector>

#include "platform/render.h"
#include "terrain/terrain_lod.h"
#include "terrain/terrain_noise.h"
#include "terrain/terrain_piece.h"

using platform::vec3;

namespace {

// The planet's diameter, not its radius: the code below uses k_size * 0.5f, 50,000 units, wherever
// it needs a radius.
constexpr float k_size = 100000.0f;

// The planet shared by the surface benchmarks. The seed and settings are fixed so that runs can be
// compared. With k_size at 100,000 the surface height is 50,010 and the water level 50,160, which
// is 150 above it and less than the terrain height of 450.
planet_surface make_surface() {
    planet_shape s;
    s.size = k_size;
    s.surface_heigh = 10.0f + k_size * 0.5f;
    s.terrain_height = 450.0f;
    s.water_level = s.surface_heigh + 150.0f;
    s.has_water = true;
    NoiseSettings n;
    n.cont_scale = 3.0f;
    n.base_scale = 40.0f;
    n.pow = 1.4f;
    return planet_surface(s, 20240611, n);
}

// A piece of 50 units centred on the base sphere. reference_frame fills fwd and cross from the
// centre, so it has to run before piece_corners reads them.
TerrainPiece make_piece() {
    TerrainPiece p;
    p.center = platform::normalized(vec3(0.3f, 0.8f, 0.2f)) * (k_size * 0.5f);
    terrain_lod_model::reference_frame(p.center, p.fwd, p.cross);
    p.size = 50.0f;
    p.corners = piece_corners(p.center, p.fwd, p.cross, p.size, k_size * 0.5f);
    return p;
}

// Samples the height along an arc of directions prepared before the timing starts. Neighbours are
// 0.001 radians apart round the axis, which is about 41 units on the ground at this latitude
// (50,000 * 0.82 * 0.001), so successive calls ask for different points.
void BM_GetPointOnSphere(benchmark::State& state) {
    planet_surface surf = make_surface();
    std::vector<vec3> dirs;
    for (int i = 0; i < 1024; ++i) {
        const float a = float(i) * 0.001f;
        dirs.push_back(platform::normalized(vec3(std::sin(a), 0.7f, std::cos(a))));
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(surf.GetPointOnSphere(dirs[i], false));
        // Wraps without a division, which works because the list holds 1024 entries, a power of
        // two: 1023 + 1 gives 1024, and 1024 & 1023 is 0. A list of another length needs another
        // mask.
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPointOnSphere);

// The same points for both noises: a lattice with a spacing that is no
// multiple of either cell size, so every corner case of the cells comes up.
std::vector<vec3> noise_points() {
    // 16 * 16 * 16 = 4,096 points. x runs from -3.0 to 2.55 and y from -3.3 to 2.85, so both signs
    // are covered; z stays positive.
    std::vector<vec3> points;
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 16; ++z)
                points.emplace_back(x * 0.37f - 3.0f, y * 0.41f - 3.3f, z * 0.43f + 1.0f);
    return points;
}

// Noise evaluated two points a call. The loop would skip the last point of an odd list, but 4,096
// is even, so 2,048 calls cover them all and the item count below stays true.
void BM_Noise(benchmark::State& state) {
    const Noise n(20240611);
    const std::vector<vec3> points = noise_points();
    for (auto _ : state) {
        float sum = 0.0f;
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            const auto two = n.Evaluate(points[i], points[i + 1]);
            sum += two[0] + two[1];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
BENCHMARK(BM_Noise);

// One point a call, as the mesh splat's texture noise asks.
void BM_NoiseSingle(benchmark::State& state) {
    const Noise n(20240611);
    const std::vector<vec3> points = noise_points();
    for (auto _ : state) {
        float sum = 0.0f;
        // The sum gives every result a use; without it the compiler could drop the calls.
        for (const vec3& p : points) sum += n.Evaluate(p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
BENCHMARK(BM_NoiseSingle);

// The reference for the two benchmarks above: same points, one a call. The three zeros ask for no
// wrap shorter than the library's own period of 256, which these points stay well inside.
void BM_NoiseStbPerlin(benchmark::State& state) {
    const std::vector<vec3> points = noise_points();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const vec3& p : points) sum += stb_perlin_noise3(p.x, p.y, p.z, 0, 0, 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
BENCHMARK(BM_NoiseStbPerlin);

void BM_DeterministicPow(benchmark::State& state) {
    float x = 0.3f, sum = 0.0f;
    for (auto _ : state) {
        // The base climbs from 0.3 to about 1.2 in some 6,900 steps and starts again, so the
        // compiler cannot fold the call into a constant. The exponent is the one make_surface
        // uses.
        x = x < 1.2f ? x + 0.00013f : 0.3f;
        sum += deterministic_pow(x, 1.4f);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeterministicPow);

void BM_Piece(benchmark::State& state) {
    planet_surface surf = make_surface();
    const TerrainPiece piece = make_piece();
    const int res = int(state.range(0));
    for (auto _ : state) {
        // Geometry and splat are timed together, since the splat is made from the geometry just
        // built. The last argument is true for the 5 run and false for the 20 run.
        piece_geometry g = build_piece_geometry(surf, piece, res, res < 20);
        auto splat = piece_splat(surf, g, res);
        benchmark::DoNotOptimize(splat.data());
    }
}
BENCHMARK(BM_Piece)->Arg(20)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_BaseSphereSplat(benchmark::State& state) {
    planet_surface surf = make_surface();
    // The sphere is made once, outside the timing, so only the splat is measured.
    auto m = platform::mesh::make_uv_sphere(1.0f, 256, 128);
    for (auto _ : state) {
        auto texels = mesh_splat(surf, m->positions(), m->uvs(), m->indices(), 128, platform::vec4(1.0f));
        benchmark::DoNotOptimize(texels.data());
    }
}
BENCHMARK(BM_BaseSphereSplat)->Unit(benchmark::kMillisecond);

// The range of pieces is the argument: 1,000, 2,000 and 4,000 units hold
// about 317, 1,257 and 5,000 pieces. Time per piece should stay flat.
void BM_LodFirstUpdate(benchmark::State& state) {
    const vec3 viewer = platform::normalized(vec3(0.3f, 0.8f, 0.2f)) * (k_size * 0.5f);
    size_t pieces = 0;
    for (auto _ : state) {
        // A new model each pass, so that every update starts with no pieces. Its construction and
        // destruction are part of the time.
        terrain_lod_model m;
        m.base_radius = k_size * 0.5f;
        m.settings.terrain_dist = m.settings.low_terrain_dist = float(state.range(0));
        m.PlanetLODUpdate(viewer);
        pieces = m.terrain_pieces.size();
    }
    state.counters["pieces"] = double(pieces);
    // The inverted rate is elapsed time divided by pieces handled. With 1,257 pieces, 10 passes
    // taking 0.1 s give 0.1 / 12,570, about 8 microseconds a piece.
    state.counters["per_piece"] =
        benchmark::Counter(double(pieces) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LodFirstUpdate)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Everything built and settled: the level switches of all pieces in reach
// (the first update is outside the timing).
void BM_LodFullSettle(benchmark::State& state) {
    const vec3 viewer = platform::normalized(vec3(0.3f, 0.8f, 0.2f)) * (k_size * 0.5f);
    size_t pieces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        terrain_lod_model m;
        m.base_radius = k_size * 0.5f;
        m.settings.terrain_dist = float(state.range(0));
        m.settings.low_terrain_dist = 400.0f;
        m.PlanetLODUpdate(viewer);
        // Nothing builds meshes here, so the pieces are marked as built by hand before the timed
        // update looks at them.
        for (auto& p : m.terrain_pieces) p->built = true;
        state.ResumeTiming();
        m.PlanetLODUpdate(viewer);
        pieces = m.terrain_pieces.size();
    }
    state.counters["pieces"] = double(pieces);
    state.counters["per_piece"] =
        benchmark::Counter(double(pieces) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LodFullSettle)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Walking at running speed (10 units/s at 30 frames/s): one update per frame.
void BM_LodWalkFrame(benchmark::State& state) {
    terrain_lod_model m;
    m.base_radius = k_size * 0.5f;
    // The angle walked in one frame: a third of a unit over a radius of 50,000, about 0.0000067
    // radians.
    const float step = (10.0f / 30.0f) / (k_size * 0.5f);
    float a = 0.0f;
    // Creates the starting pieces outside the timing. The position is the one the loop's formula
    // gives at angle 0, so the first timed frame is an ordinary step and not a jump.
    m.PlanetLODUpdate(vec3(0.0f, 1.0f, 0.0f) * m.base_radius);
    for (auto _ : state) {
        a += step;
        m.PlanetLODUpdate(vec3(std::sin(a), std::cos(a), 0.0f) * m.base_radius);
        // Pieces added by this frame count as built by the next one, as if their meshes were
        // finished in between. The pass over the list is inside the timing.
        for (auto& p : m.terrain_pieces) p->built = true;
    }
}
BENCHMARK(BM_LodWalkFrame)->Unit(benchmark::kMicrosecond);

void BM_ColliderCut(benchmark::State& state) {
    planet_surface surf = make_surface();
    std::vector<std::unique_ptr<TerrainPiece>> pieces;
    terrain_lod_model m;
    m.base_radius = k_size * 0.5f;
    const vec3 viewer = platform::normalized(vec3(0.3f, 0.8f, 0.2f)) * (k_size * 0.5f);
    m.PlanetLODUpdate(viewer);
    // At most the first nine pieces get real vertices and triangles; the others stay as the update
    // left them, though the cut is handed the whole list.
    for (size_t i = 0; i < 9 && i < m.terrain_pieces.size(); ++i) {
        TerrainPiece& p = *m.terrain_pieces[i];
        piece_geometry g = build_piece_geometry(surf, p, 20, false);
        p.originalVertices = g.vertices;
        p.originalTriangles = g.triangles;
        p.built = true;
    }
    // The viewer lies on the base sphere, so the point for the cut is taken from the terrain
    // surface in the same direction.
    const vec3 ground = surf.GetPointOnSphere(platform::normalized(viewer), false);
    for (auto _ : state) {
        auto cut = cut_collider(m.terrain_pieces, ground, 50.0f);
        benchmark::DoNotOptimize(cut);
    }
}
BENCHMARK(BM_ColliderCut)->Unit(benchmark::kMicrosecond);

}  // namespace
