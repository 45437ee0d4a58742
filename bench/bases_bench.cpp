// A shared base of 500 blocks coming into range: the main-thread time of
// each frame while its blocks are built one by one (the target is under
// 1 ms a frame), and of a frame once it stands.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bases/base_building.h"
#include "bases/base_object.h"
#include "fakes/recording_alerts.h"
#include "fakes/recording_saves.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace {

using platform::vec3;

constexpr int k_blocks = 500;

const base_block_data& blocks() {
    static const base_block_load_result loaded = load_base_blocks(shipped_base_blocks_path());
    return loaded.data;
}

// Floors on a 10 x 10 grid with walls round each and roofs over them, in
// the order a player would have built them.
std::shared_ptr<BaseData> big_base() {
    auto d = std::make_shared<BaseData>();
    d->base_info = std::make_shared<BaseInfo>();
    d->base_info->name = "Big";
    d->base_info->user_id = "them";
    d->base_info->base_id = "BIG500";
    d->base_info->planet = 77;
    d->base_info->base_pos =
        std::make_shared<TRS>(vec3(0.0f, 1000.0f, 0.0f), platform::identity_rotation(), vec3(1));
    const auto add = [&](BaseBlockType t, const vec3& p, float turn) {
        auto b = std::make_shared<BaseBlock>();
        b->block_type = t;
        b->trs = std::make_shared<TRS>(p, glm::angleAxis(glm::radians(turn), platform::k_up), vec3(1.0f));
        d->blocks.push_back(std::move(b));
    };
    for (int i = 0; static_cast<int>(d->blocks.size()) < k_blocks; ++i) {
        const vec3 c(4.0f * float(i % 10), 0.0f, 4.0f * float((i / 10) % 10));
        const int storey_index = i / 100;  // a hundred floors a storey
        const float storey = 3.3f * float(storey_index);
        add(BaseBlockType::metal_floor_1, c + vec3(0, storey, 0), 0.0f);
        add(BaseBlockType::metal_wall_1, c + vec3(0, storey + 1.5f, 2), 0.0f);
        add(BaseBlockType::metal_wall_window, c + vec3(2, storey + 1.5f, 0), 90.0f);
        add(BaseBlockType::metal_roof_1, c + vec3(0, storey + 3.0f, 0), 0.0f);
        add(BaseBlockType::metal_balka, c + vec3(2, storey + 1.5f, 2), 0.0f);
    }
    d->blocks.resize(k_blocks);
    return d;
}

struct base_world {
    GameSave save;
    recording_saves saves{&save};
    recording_alerts alerts;
    platform::scene s;
    platform::physics_world physics{s};
    platform::object* viewer = nullptr;
    base_object* base = nullptr;
    std::shared_ptr<BaseData> record = big_base();

    base_world() {
        save.user_id = "me";
        platform::object& planet = s.create("planet");
        planet.set_position({0.0f, -1000.0f, 0.0f});
        planet.add<platform::sphere_collider>(1000.0f);
        viewer = &s.create("viewer");
        viewer->set_position({0.0f, 2.0f, -600.0f});  // out of range until the run starts
        auto& editor = s.create("editor").add<base_building>();
        editor.data = &blocks();
        editor.saves = &saves;
        editor.alerts = &alerts;
        editor.Init(viewer);
        PlanetData p;
        p.planet_obj = &planet;
        p.seed = 77;
        editor.LoadSystemBases({}, 0, {p});
        editor.LoadBasePrewiev(*record->base_info);
        base = editor.bases_in_system.front().get();
        base->BaseLoadedFromDatabase(record.get());
        for (int i = 0; i < 45; ++i) frame();  // the store's answer and its wait pass out of range
        viewer->set_position({0.0f, 2.0f, -10.0f});
    }
    void frame() { s.step(1.0f / 30.0f); }
    bool done() const { return base->built_blocks() >= static_cast<std::size_t>(k_blocks); }
};

// One frame per iteration while the base builds; a new world once it stands.
void BM_ShowBase500WhileItBuilds(benchmark::State& state) {
    auto w = std::make_unique<base_world>();
    double worst = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (w->done()) {
            state.PauseTiming();
            w = std::make_unique<base_world>();
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        w->frame();
        worst = std::max(
            worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        ++frames;
    }
    state.counters["worst_frame_ms"] = worst;
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_ShowBase500WhileItBuilds)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_StandingBase500Frame(benchmark::State& state) {
    base_world w;
    while (!w.done()) w.frame();
    for (auto _ : state) w.frame();
}
BENCHMARK(BM_StandingBase500Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
