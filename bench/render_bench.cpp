// Frame building on the CPU (gather, cull, sort, sprites): what every frame
// costs before any GPU work, measured through the null backend.

#include <benchmark/benchmark.h>

#include "platform/render.h"

namespace platform {
namespace {

// A grid of cubes in front of and behind a camera, half of them culled.
void frame_build(benchmark::State& state) {
    const int count = int(state.range(0));
    auto r = make_null_renderer({1280, 720});
    r->load_shaders();
    const shader* lit = r->shaders().find("Velmora/Lit");
    scene s;
    s.create("camera").add<camera>();
    auto cube = mesh::make_cube(1.0f);
    material mat(*lit);
    for (int i = 0; i < count; ++i) {
        object& o = s.create("cube");
        o.set_position(
            vec3(float(i % 50 - 25) * 2.0f, float(i / 50 % 20 - 10) * 2.0f, float(i % 2 ? 60 : -60)));
        auto& mr = o.add<mesh_renderer>();
        mr.set_shared_mesh(cube.get());
        mr.set_shared_material(&mat);
    }
    for (auto _ : state) {
        r->render(s);
        benchmark::DoNotOptimize(r->stats().draws);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(frame_build)->Arg(500)->Arg(4000);

void particles(benchmark::State& state) {
    auto r = make_null_renderer({1280, 720});
    scene s;
    s.create("camera").add<camera>();
    object& o = s.create("emitter");
    o.set_position({0, 0, 10});
    auto& e = o.add<particle_emitter>();
    e.max_particles = 5000;
    e.rate = 5000;
    e.lifetime = 1.0f;
    for (int i = 0; i < 40; ++i) s.step(1.0f / 30.0f);
    for (auto _ : state) {
        s.step(1.0f / 30.0f);
        r->render(s);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(e.particles().size()));
}
BENCHMARK(particles);

}  // namespace
}  // namespace platform
