// Physics costs the game pays every frame: ray casts onto a terrain piece
// (tool, footsteps, landing), building a piece's collision mesh when the
// level of detail changes, and the fixed step with bodies at rest on it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/physics.h"

namespace platform {
namespace {

// Builds one wavy height grid as a triangle mesh, puts it in a scene with a physics world, and
// times queries, collider replacement and stepping against it. Each benchmark makes its own
// terrain_scene, so bodies added by one are not seen by another. Ray positions come from a seeded
// generator, which repeats the same sequence from run to run.
constexpr int k_cells = 64;  // a 64 x 64 terrain piece, 1 m cells

// The 65 x 65 vertices are shared between cells: 4225 vertices and 64 * 64 * 6 = 24576 indices.
// Heights stay within 2 m of zero.
std::shared_ptr<collision_mesh> terrain_piece() {
    auto m = std::make_shared<collision_mesh>();
    const int n = k_cells + 1;
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            const float h = 2.0f * std::sin(float(x) * 0.21f) * std::cos(float(z) * 0.17f);
            m->vertices.push_back({float(x), h, float(z)});
        }
    }
    for (int z = 0; z < k_cells; ++z) {
        for (int x = 0; x < k_cells; ++x) {
            // Index of the cell's low corner, rows being n = 65 long. Cell (1, 1) gives i = 66 and
            // the triangles 66, 131, 67 and 67, 131, 132, both wound so that the right-hand normal
            // points up.
            const uint32_t i = uint32_t(z * n + x);
            m->indices.insert(m->indices.end(),
                              {i, i + uint32_t(n), i + 1, i + 1, i + uint32_t(n), i + uint32_t(n) + 1});
        }
    }
    return m;
}

// Deterministic points over the piece.
vec3 probe(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly, so the quotient is in [0, 1) and x stays below 64,
    // inside the piece.
    const float x = float(state >> 8) / float(1u << 24) * float(k_cells);
    state = state * 1664525u + 1013904223u;
    const float z = float(state >> 8) / float(1u << 24) * float(k_cells);
    // Above the highest crest of 2 m; a ray of 20 m straight down ends at -10, below the lowest
    // trough, so it crosses the ground.
    return {x, 10.0f, z};
}

// The world is built from s, so s must stay declared before it; it is also destroyed after it.
struct terrain_scene {
    scene s;
    physics_world world{s};
    object& piece = s.create("piece");
    terrain_scene() {
        piece.add<mesh_collider>().set_mesh(terrain_piece());
        world.sync_transforms();
    }
};

void raycast_terrain(benchmark::State& state) {
    terrain_scene t;
    uint32_t seed = 1;
    for (auto _ : state) {
        auto hit = t.world.raycast(probe(seed), {0, -1, 0}, 20.0f, k_all_layers, trigger_policy::ignore);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(raycast_terrain);

void raycast_all_terrain_and_bodies(benchmark::State& state) {
    terrain_scene t;
    for (int i = 0; i < 32; ++i) {
        object& rock = t.s.create("rock");
        // The rocks lie along the diagonal from (0, 3, 0) to (62, 3, 62), between the ray origins
        // and the ground.
        rock.set_position({float(i * 2), 3.0f, float(i * 2)});
        rock.add<rigid_body>(1.0f, body_kind::kinematic);
        rock.add<box_collider>(vec3(1.5f));
    }
    uint32_t seed = 7;
    for (auto _ : state) {
        auto hits = t.world.raycast_all(probe(seed), {0, -1, 0}, 20.0f);
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(raycast_all_terrain_and_bodies);

void build_terrain_mesh_collider(benchmark::State& state) {
    terrain_scene t;
    // Made once outside the loop, so computing the heights is not part of the figure.
    const auto mesh = terrain_piece();
    auto& collider = *t.piece.get<mesh_collider>();
    for (auto _ : state) {
        collider.set_mesh(mesh);
        t.world.sync_transforms();
    }
}
BENCHMARK(build_terrain_mesh_collider)->Unit(benchmark::kMicrosecond);

void step_bodies_on_terrain(benchmark::State& state) {
    terrain_scene t;
    t.world.set_gravity({0, -10, 0});
    for (int i = 0; i < state.range(0); ++i) {
        object& ball = t.s.create("ball");
        const int column = i % 16, row = i / 16;
        // Sixteen balls to a row, 4 m apart: ball 127 is column 15, row 7, at (62, 5, 30), still
        // over the piece.
        ball.set_position({float(column) * 4.0f + 2.0f, 5.0f, float(row) * 4.0f + 2.0f});
        ball.add<sphere_collider>(0.5f);
        // Bodies at rest could otherwise fall asleep and drop out of the work being timed.
        ball.add<rigid_body>(1.0f).set_can_sleep(false);
    }
    // Two simulated seconds; even the longest drop, 6.5 m under a gravity of 10, takes about 1.1
    // s.
    for (int i = 0; i < 100; ++i) t.s.step(0.02f);  // settle on the ground
    for (auto _ : state) t.s.step(0.02f);
}
BENCHMARK(step_bodies_on_terrain)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
