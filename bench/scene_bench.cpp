// Frame cost of the scene itself: stepping many small components, world
// matrices through deep chains, lookups by type, routines waiting a frame.

#include <benchmark/benchmark.h>

#include "platform/scene.h"

namespace {

using namespace platform;

// Each benchmark fills a scene of its own, then repeats one operation on it. The small components
// exist to be stepped or searched for, and the routine never finishes, so the amount of work stays
// the same from one iteration to the next. Where items are reported, they are scaled by the
// objects or routines handled per iteration.
struct mover : component {
    float t = 0.0f;
    void on_update(float dt) override { t += dt; }
};

struct tag : component {};

void bm_step_components(benchmark::State& state) {
    scene s;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) s.create("o").add<mover>();
    for (auto _ : state) s.step(1.0f / 30.0f);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(bm_step_components)->Arg(1000)->Arg(10000);

// A ship of parts: the hull moves every step, every part's world pose is read.
void bm_world_matrices_after_parent_moves(benchmark::State& state) {
    scene s;
    object& hull = s.create("hull");
    std::vector<object*> parts;
    object* at = &hull;
    for (int depth = 0; depth < 4; ++depth) {
        object& level = s.create("level", at);
        for (int i = 0; i < 50; ++i) parts.push_back(&s.create("part", &level));
        // Each level hangs under the one before, so the 50 parts of the fourth level have five
        // ancestors, the hull included. There are 200 parts in total.
        at = &level;
    }
    float x = 0.0f;
    for (auto _ : state) {
        // x grows each time, so the hull really changes place before the parts are read.
        hull.set_local_position({x += 0.01f, 0.0f, 0.0f});
        for (object* p : parts) benchmark::DoNotOptimize(p->position());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(parts.size()));
}
BENCHMARK(bm_world_matrices_after_parent_moves);

void bm_find_first_by_type(benchmark::State& state) {
    scene s;
    for (int i = 0; i < 2000; ++i) s.create("o").add<mover>();
    // The only tag, created after 2000 objects that lack one.
    s.create("last").add<tag>();
    for (auto _ : state) benchmark::DoNotOptimize(s.find_first<tag>());
}
BENCHMARK(bm_find_first_by_type);

// Has no exit, so a started routine is still waiting after any number of steps.
routine every_frame() {
    for (;;) co_await next_frame{};
}

void bm_routines_per_frame(benchmark::State& state) {
    scene s;
    const int n = int(state.range(0));
    object& o = s.create("o");
    for (int i = 0; i < n; ++i) o.start_routine(every_frame());
    for (auto _ : state) s.step(1.0f / 30.0f);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(bm_routines_per_frame)->Arg(1000);

}  // namespace
