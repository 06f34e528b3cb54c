#pragma once
// The loop of the benchmarks that change files: each iteration times one operation alone,
// counts its file calls, then puts the directory and the state back untimed, so that every
// iteration meets the same data.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_counters.hpp"
#include "counting_file_system.hpp"

namespace railway::bench {

// op() returns false when the operation did not do what the benchmark is about.
template <typename Op, typename Undo>
void time_each(benchmark::State& state, counting_file_system& fs, Op op, Undo undo) {
    using clock = std::chrono::steady_clock;
    fs_counts total;
    for (auto _ : state) {
        fs.reset();
        const auto start = clock::now();
        const bool ok = op();
        const auto end = clock::now();
        if (!ok) {
            state.SkipWithError("the operation did not go as the scene expects");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        accumulate(total, fs.counts());
        undo();
    }
    add_file_counters(state, total);
    add_memory_counters(state);
}

}  // namespace railway::bench
