// Entering the start system with real planet bodies (records, bodies with
// their base-sphere splats and ground textures, places on the real ground,
// station, identifiers), against the same entry with plain spheres. The
// entry runs within one frame, so this is a frame's hitch at every warp.
#include <benchmark/benchmark.h>

#include "platform/scene.h"
#include "terrain/planet_factory.h"
#include "universe/star_map.h"
#include "universe/system_data.h"

namespace {

const universe_data& data() {
    static const universe_data d = load_universe_data(universe_data_folder());
    return d;
}

void enter_start_system(benchmark::State& state, bool real) {
    star_map m(data().generator);
    m.GenMap(data().map);
    const auto entry = ChooseEntrySystem(m, std::nullopt, 0);
    if (!entry) {
        state.SkipWithError("no start system");
        return;
    }
    platform::scene scene;
    scene.create("viewer").add<platform::camera>();
    auto& gen = scene.create("generator").add<gen_planets>();
    gen.data = &data().generator;
    if (real && !install_planet_bodies(gen, nullptr)) {
        state.SkipWithError("no planet bodies");
        return;
    }
    const SpaceSystemInfo info = m.systems()[static_cast<size_t>(entry->system)].info;
    for (auto _ : state) {
        SpaceSystemInfo i = info;
        gen.GenSystem(i, false);
        scene.step(0.0f);  // frees the previous system, as the next frame would
    }
    state.counters["planets"] = static_cast<double>(gen.planets_in_system.size());
}

void enter_start_system_real_bodies(benchmark::State& state) {
    enter_start_system(state, true);
}
void enter_start_system_plain_spheres(benchmark::State& state) {
    enter_start_system(state, false);
}
BENCHMARK(enter_start_system_real_bodies)->Unit(benchmark::kMillisecond);
BENCHMARK(enter_start_system_plain_spheres)->Unit(benchmark::kMillisecond);

}  // namespace
