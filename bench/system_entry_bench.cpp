// Entering the start system with real planet bodies (records, bodies, places
// on the real ground, station, identifiers), against the same entry with
// plain spheres. At once: the entry within one call, the bodies' lifted base
// spheres, splats and ground textures built on the workers and handed over
// two bodies a frame (timed here as soon as the builds are done). Stepped:
// the entry as the game runs it, one step a frame. Goals with 4 workers: no
// main-thread frame above 8 ms, the main thread's share under 40 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/jobs.h"
#include "platform/scene.h"
#include "terrain/mesh_generator.h"
#include "terrain/planet_factory.h"
#include "universe/star_map.h"
#include "universe/system_data.h"

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

const universe_data& data() {
    static const universe_data d = load_universe_data(universe_data_folder());
    return d;
}

// `workers` < 0: plain spheres. `revisit`: the builds kept from the last
// entry are used.
void enter_start_system(benchmark::State& state, int workers, bool revisit) {
    star_map m(data().generator);
    m.GenMap(data().map);
    const auto entry = ChooseEntrySystem(m, std::nullopt, 0);
    if (!entry) {
        state.SkipWithError("no start system");
        return;
    }
    platform::set_job_workers(std::max(workers, 0));
    platform::scene scene;
    scene.create("viewer").add<platform::camera>();
    auto& gen = scene.create("generator").add<gen_planets>();
    gen.data = &data().generator;
    if (workers >= 0 && !install_planet_bodies(gen, nullptr)) {
        state.SkipWithError("no planet bodies");
        return;
    }
    const SpaceSystemInfo info = m.systems()[static_cast<size_t>(entry->system)].info;
    double longest = 0.0, entry_sum = 0.0;
    for (auto _ : state) {
        if (!revisit) forget_planet_body_builds();
        const auto start = clock_type::now();
        SpaceSystemInfo i = info;
        gen.GenSystem(i, false);
        double slice = ms_since(start);
        entry_sum += slice;
        longest = std::max(longest, slice);
        // The workers' share (the kept build of each body is the one it
        // waits for), then the hand-over two bodies a frame.
        for (const PlanetData& p : gen.planets_in_system) {
            const platform::object* o = p.planet_obj.get();
            const planet* body = o ? o->get<planet>() : nullptr;
            if (body && body->mesh_generator)
                planet_body_build_for(body->mesh_generator->surface, body->planet_data.seed, body->look)
                    .wait();
        }
        for (size_t k = 1; k < gen.planets_in_system.size() + 1; k += 2) {
            const PlanetData& p = gen.planets_in_system[std::min(k, gen.planets_in_system.size() - 1)];
            const platform::object* o = p.planet_obj.get();
            const auto frame = clock_type::now();
            apply_planet_bodies(o ? o->get<planet>() : nullptr);
            longest = std::max(longest, ms_since(frame));
        }
        state.PauseTiming();
        scene.step(0.0f);  // frees the previous system, as the next frame would
        state.ResumeTiming();
    }
    state.counters["planets"] = static_cast<double>(gen.planets_in_system.size());
    state.counters["entry_ms"] = entry_sum / static_cast<double>(state.iterations());
    state.counters["longest_slice_ms"] = longest;
}

// The game's way: StartSystem, then frames paced at the game's 30 a second
// until the entry is done and every body whole, so the workers have the
// frames the game gives them. Counted: the longest main-thread frame (a
// frame that waits for a worker's build counts its wait) and the main
// thread's whole share of the entry.
void enter_start_system_stepped(benchmark::State& state, int workers) {
    star_map m(data().generator);
    m.GenMap(data().map);
    const auto entry = ChooseEntrySystem(m, std::nullopt, 0);
    if (!entry) {
        state.SkipWithError("no start system");
        return;
    }
    platform::set_job_workers(workers);
    platform::scene scene;
    scene.create("viewer").add<platform::camera>();
    auto& gen = scene.create("generator").add<gen_planets>();
    gen.data = &data().generator;
    if (!install_planet_bodies(gen, nullptr)) {
        state.SkipWithError("no planet bodies");
        return;
    }
    const SpaceSystemInfo info = m.systems()[static_cast<size_t>(entry->system)].info;
    const auto whole = [&gen] {
        if (gen.Entering()) return false;
        return std::all_of(gen.planets_in_system.begin(), gen.planets_in_system.end(),
                           [](const PlanetData& p) {
                               const platform::object* o = p.planet_obj.get();
                               const planet* body = o ? o->get<planet>() : nullptr;
                               return !body || body->body_whole();
                           });
    };
    constexpr float k_frame = 1.0f / 30.0f;
    constexpr auto k_frame_time = std::chrono::microseconds(33333);
    constexpr int k_frame_limit = 1000;
    double longest = 0.0, main_thread = 0.0, frames = 0.0;
    for (auto _ : state) {
        forget_planet_body_builds();
        auto frame = clock_type::now();
        gen.StartSystem(info, false);
        for (int f = 0;; ++f) {
            const double ms = ms_since(frame);
            longest = std::max(longest, ms);
            main_thread += ms;
            if (f == k_frame_limit || whole()) break;
            std::this_thread::sleep_until(frame + k_frame_time);
            frame = clock_type::now();
            scene.step(k_frame);
            frames += 1.0;
        }
        if (!whole()) {
            state.SkipWithError("the entry did not finish");
            return;
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["planets"] = static_cast<double>(gen.planets_in_system.size());
    state.counters["frames"] = frames / n;
    state.counters["longest_frame_ms"] = longest;
    state.counters["main_thread_ms"] = main_thread / n;
}

void entry_real_bodies(benchmark::State& state) {
    enter_start_system(state, static_cast<int>(state.range(0)), false);
}
void entry_real_bodies_revisit(benchmark::State& state) {
    enter_start_system(state, static_cast<int>(state.range(0)), true);
}
void entry_real_bodies_stepped(benchmark::State& state) {
    enter_start_system_stepped(state, static_cast<int>(state.range(0)));
}
void entry_plain_spheres(benchmark::State& state) {
    enter_start_system(state, -1, false);
}
BENCHMARK(entry_real_bodies)
    ->ArgName("workers")
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(entry_real_bodies_stepped)
    ->ArgName("workers")
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(entry_real_bodies_revisit)->ArgName("workers")->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(entry_plain_spheres)->Unit(benchmark::kMillisecond);

}  // namespace
