#pragma once
// The loops of the benchmarks that change files: each iteration times one operation alone,
// counts its file calls, then puts the directory and the state back untimed, so that every
// iteration meets the same data. An operation compared with its floor runs interleaved with
// it, one of each per iteration, so that both meet the same machine at the same moment.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "bench_counters.hpp"
#include "counting_file_system.hpp"

namespace railway::bench {

using bench_clock = std::chrono::steady_clock;

// The time f takes, in seconds; nothing when it reports that it did not do its work.
template <typename F>
[[nodiscard]] std::optional<double> seconds_of(F f) {
    const auto start = bench_clock::now();
    const bool ok = f();
    const auto end = bench_clock::now();
    if (!ok) return std::nullopt;
    return std::chrono::duration<double>(end - start).count();
}

// op() returns false when the operation did not do what the benchmark is about.
template <typename Op, typename Undo>
void time_each(benchmark::State& state, counting_file_system& fs, Op op, Undo undo) {
    fs_counts total;
    for (auto _ : state) {
        fs.reset();
        const auto took = seconds_of(op);
        if (!took) {
            state.SkipWithError("the operation did not go as the scene expects");
            break;
        }
        state.SetIterationTime(*took);
        accumulate(total, fs.counts());
        undo();
    }
    add_file_counters(state, total);
    add_memory_counters(state);
}

// The operation and its floor (the same necessary work done as plainly as it can be) in turn,
// the first of the two changing from one iteration to the next. The benchmark's time is the
// operation's; the counters give median and least of both. floor() returns false when it
// failed; its undo, like the operation's, is not timed.
template <typename Op, typename Undo, typename Floor, typename FloorUndo>
void time_against_floor(benchmark::State& state, counting_file_system& fs, Op op, Undo undo,
                        Floor floor, FloorUndo floor_undo) {
    fs_counts total;
    std::vector<double> ops;
    std::vector<double> floors;
    const auto run_floor = [&] {
        const auto f = seconds_of(floor);
        if (!f) return false;
        floors.push_back(*f);
        floor_undo();
        return true;
    };
    for (auto _ : state) {
        const bool floor_first = ops.size() % 2 == 1;
        if (floor_first && !run_floor()) {
            state.SkipWithError("the floor failed");
            break;
        }
        fs.reset();
        const auto took = seconds_of(op);
        if (!took) {
            state.SkipWithError("the operation did not go as the scene expects");
            break;
        }
        state.SetIterationTime(*took);
        ops.push_back(*took);
        accumulate(total, fs.counts());
        undo();
        if (!floor_first && !run_floor()) {
            state.SkipWithError("the floor failed");
            break;
        }
    }
    add_spread_counters(state, std::move(ops), "");
    add_spread_counters(state, std::move(floors), "floor_");
    add_file_counters(state, total);
    add_memory_counters(state);
}

}  // namespace railway::bench
