#pragma once
// Counters that every benchmark of the desk reports beside its time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "counting_file_system.hpp"

namespace railway::bench {

// The largest resident size the process has had, in KiB (getrusage ru_maxrss).
[[nodiscard]] long peak_rss_kb();
// The resident size now, in KiB (/proc/self/statm).
[[nodiscard]] long resident_kb();

// peak_rss_kb as a counter; each benchmark family runs in its own process, so the peak
// is that family's.
void add_memory_counters(benchmark::State& state);
// The calls of all iterations, as counts per iteration.
void add_file_counters(benchmark::State& state, const fs_counts& total);
// The same for one operation counted apart from the timed iterations.
void add_file_counters_of_one(benchmark::State& state, const fs_counts& one);
// Median and least of the times, in microseconds, as the counters <prefix>median_us and
// <prefix>min_us.
void add_spread_counters(benchmark::State& state, std::vector<double> seconds,
                         const std::string& prefix);
// Adds what one operation did to a running total.
void accumulate(fs_counts& total, const fs_counts& one);

}  // namespace railway::bench
