// The grid terrain brush: a stroke that only moves vertices (every frame
// while a button is held) against one that digs a hole and compacts the
// lists, and building the initial 32 x 32 patch.

#include <benchmark/benchmark.h>

#include "terrain/grid_terrain.h"

namespace {

grid_terrain patch() {
    grid_terrain g;
    g.InitializeTerrain(g.settings.initialWidth, g.settings.initialHeight);
    return g;
}

void BM_GridInitialPatch(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(patch());
}
BENCHMARK(BM_GridInitialPatch)->Unit(benchmark::kMicrosecond);

void BM_GridRaiseStroke(benchmark::State& state) {
    grid_terrain g = patch();
    for (auto _ : state) benchmark::DoNotOptimize(g.EditTerrain({16.0f, 0.0f, 16.0f}, 0.5f, true));
}
BENCHMARK(BM_GridRaiseStroke)->Unit(benchmark::kMicrosecond);

// One frame that removes the centre vertex and rebuilds; the patch is made
// again outside the timing.
void BM_GridDigThrough(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        grid_terrain g = patch();
        for (int i = 0; i < 7; ++i) g.EditTerrain({16.0f, 0.0f, 16.0f}, 0.7f, false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(g.EditTerrain({16.0f, 0.0f, 16.0f}, 0.7f, false));
    }
}
BENCHMARK(BM_GridDigThrough)->Unit(benchmark::kMicrosecond);

}  // namespace
