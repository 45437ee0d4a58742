// Cost of the draws world generation makes by the thousand on every system
// entry, and of one identifier (a seeded subtractive generator plus 15 draws).
#include <benchmark/benchmark.h>

#include "platform/random.h"

namespace {

// Each benchmark repeats one kind of draw and hands the result to DoNotOptimize, without which the
// compiler could drop the work. The xorshift ones seed their generator once outside the loop, so
// only the draw is timed; the identifier one seeds a new generator in each iteration.
void xorshift_int_range(benchmark::State& state) {
    platform::xorshift_random g(1);
    for (auto _ : state) benchmark::DoNotOptimize(g.range(0, 1000));
}
BENCHMARK(xorshift_int_range);

void xorshift_float_range(benchmark::State& state) {
    platform::xorshift_random g(1);
    for (auto _ : state) benchmark::DoNotOptimize(g.range(-1.0f, 1.0f));
}
BENCHMARK(xorshift_float_range);

void xorshift_inside_unit_sphere(benchmark::State& state) {
    platform::xorshift_random g(1);
    for (auto _ : state) benchmark::DoNotOptimize(g.inside_unit_sphere());
}
BENCHMARK(xorshift_inside_unit_sphere);

void xorshift_rotation(benchmark::State& state) {
    platform::xorshift_random g(1);
    for (auto _ : state) benchmark::DoNotOptimize(g.rotation());
}
BENCHMARK(xorshift_rotation);

void subtractive_identifier(benchmark::State& state) {
    // 26 + 26 + 10 = 62 characters, matching the bound given to next; the array also holds a
    // closing null.
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    int seed = 1000;
    for (auto _ : state) {
        platform::subtractive_random g(seed++);
        // Zeroed, with only 15 places written, so the text stays null-terminated.
        char id[16] = {};
        for (int i = 0; i < 15; ++i) id[i] = alphabet[g.next(62)];
        benchmark::DoNotOptimize(id);
    }
}
BENCHMARK(subtractive_identifier);

}  // namespace
