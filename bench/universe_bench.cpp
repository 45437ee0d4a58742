// Costs of the star map: building the whole galaxy at start-up, one system's
// planet records (searches regenerate them by the hundred), the worst-case
// raw-material search, and entering a system without terrain.
// Goals: the map under 1 ms, a system's records under 20 us, an entry under 5 ms.
#include <benchmark/benchmark.h>

#include "platform/scene.h"
#include "universe/gen_planets.h"
#include "universe/planet_records.h"
#include "universe/star_map.h"

namespace {

const universe_data& data() {
    static const universe_data d = load_universe_data(universe_data_folder());
    return d;
}

void build_whole_map(benchmark::State& state) {
    star_map m(data().generator);
    for (auto _ : state) {
        m.GenMap(data().map);
        benchmark::DoNotOptimize(m.systems().data());
    }
}
BENCHMARK(build_whole_map)->Unit(benchmark::kMicrosecond);

void one_system_records(benchmark::State& state) {
    SpaceSystemInfo info;
    info.seed = 31415926;
    info.planets_count = 6;
    for (auto _ : state) {
        auto planets = GenSystemPlanetsData(info, data().generator);
        benchmark::DoNotOptimize(planets.data());
    }
}
BENCHMARK(one_system_records)->Unit(benchmark::kMicrosecond);

void raw_material_search_worst_case(benchmark::State& state) {
    // No mineral gives antimatter: every one of the 100 systems is generated.
    star_map m(data().generator);
    m.GenMap(data().map);
    const std::int32_t cur = m.systems()[0].info.seed;
    for (auto _ : state) {
        auto found = m.FindRawMatInSpace(cur, RawMaterialType::antimatter, 10.0f);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(raw_material_search_worst_case)->Unit(benchmark::kMicrosecond);

void enter_system(benchmark::State& state) {
    // Records, bodies, special places, station, identifiers; no terrain.
    star_map m(data().generator);
    m.GenMap(data().map);
    platform::scene scene;
    auto& gen = scene.create("generator").add<gen_planets>();
    gen.data = &data().generator;
    SpaceSystemInfo info = m.systems()[7].info;
    for (auto _ : state) {
        gen.GenSystem(info, false);
        scene.step(0.0f);  // frees the previous system, as the next frame would
    }
}
BENCHMARK(enter_system)->Unit(benchmark::kMicrosecond);

}  // namespace
