// Save and load of a large game: 3 inventories of 200 items, 50 bases of 200
// blocks, 20 ship designs of 60 parts, 30 tasks. The in-memory figures compare
// with the Mono peer's (tests/interop/run-interop ... --bench); the disk
// figure adds the atomic replace with its flushes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "save/save_codec.h"
#include "save/save_file.h"
#include "save_samples.h"

namespace {

void save_large_game(benchmark::State& state) {
    const auto game = save_samples::large_game();
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = save::write_save(*game);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(save_large_game)->Unit(benchmark::kMillisecond);

void load_large_game(benchmark::State& state) {
    const auto bytes = save::write_save(*save_samples::large_game());
    for (auto _ : state) {
        auto r = save::read_save(bytes);
        if (!r.game) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.game.get());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(load_large_game)->Unit(benchmark::kMillisecond);

void save_large_game_to_disk(benchmark::State& state) {
    const auto game = save_samples::large_game();
    char pattern[] = "/tmp/velmora-save-bench-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir) {
        state.SkipWithError("no temporary folder");
        return;
    }
    save::save_file file(dir);
    double now = 0;
    for (auto _ : state) {
        auto r = file.SaveGameData(*game, now);
        now += save::k_save_cooldown_seconds;
        if (r.outcome != save::save_outcome::written) state.SkipWithError(r.error.c_str());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(save_large_game_to_disk)->Unit(benchmark::kMillisecond);

}  // namespace
