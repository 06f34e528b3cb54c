// The text of one train state file with a waiting list of 10 to 100,000 entries: the part of
// a booking's or a cancellation's work that grows with the list, since each rewrites the
// train's whole file.
#include <benchmark/benchmark.h>

#include "bench_counters.hpp"
#include "generated_dir.hpp"
#include "store/train_state.hpp"

namespace railway::bench {
namespace {

train_state waiting_train(std::size_t waiting) {
    train_state t;
    t.seats(compartment::ac1) = t.seats(compartment::ac2) = compartment_seats;
    for (std::size_t i = 0; i < waiting; ++i)
        t.wt.push_back({generated_user(i), first_pnr + static_cast<long long>(i), 2});
    return t;
}

void BM_format_train_state(benchmark::State& state) {
    const train_state t = waiting_train(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(format_train_state(t));
    state.counters["waiting"] = static_cast<double>(state.range(0));
    add_memory_counters(state);
}
BENCHMARK(BM_format_train_state)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace railway::bench
