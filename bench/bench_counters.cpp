/*
 * Turns memory figures, file-call tallies and lists of timings into named counters that Google
 * Benchmark prints beside a result. Both public file-counter functions go through one helper and
 * differ only in the flag that says whether the values are divided by the iteration count.
 * Separate tallies can first be summed into one total with accumulate. Nothing is kept here
 * between calls: the results live in the State, where setting a name again replaces its value.
 */
#include "bench_counters.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace railway::bench {

long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    // statm counts in pages, so 500 pages of 4096 bytes give 500 * 4 = 2000 KiB. If the file
    // cannot be opened, resident keeps its 0.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void add_memory_counters(benchmark::State& state) {
    state.counters["peak_rss_kb"] = static_cast<double>(peak_rss_kb());
}

namespace {

void set_file_counters(benchmark::State& state, const fs_counts& total,
                       benchmark::Counter::Flags flags) {
    using benchmark::Counter;
    const auto per_op = [&](double v) { return Counter(v, flags); };
    state.counters["reads"] = per_op(static_cast<double>(total.reads));
    state.counters["writes"] = per_op(static_cast<double>(total.writes));
    state.counters["fsyncs"] = per_op(static_cast<double>(total.fsyncs));
    state.counters["names"] = per_op(static_cast<double>(total.names));
    state.counters["bytes_read"] = per_op(static_cast<double>(total.bytes_read));
    state.counters["bytes_written"] = per_op(static_cast<double>(total.bytes_written));
    for (std::size_t k = 0; k < call_kinds; ++k) {
        const auto kind = static_cast<call_kind>(k);
        state.counters[std::string(call_kind_name(kind)) + "_us"] = per_op(total.in(kind)*1e6);
    }
    state.counters["fs_call_us"] = per_op(total.in_calls() * 1e6);
}

}  // namespace

void add_file_counters(benchmark::State& state, const fs_counts& total) {
    // The library divides by the iterations at the end: 300 fsyncs over 100 iterations show as 3.
    set_file_counters(state, total, benchmark::Counter::kAvgIterations);
}

void add_file_counters_of_one(benchmark::State& state, const fs_counts& one) {
    set_file_counters(state, one, benchmark::Counter::kDefaults);
}

void accumulate(fs_counts& total, const fs_counts& one) {
    total.reads += one.reads;
    total.writes += one.writes;
    total.fsyncs += one.fsyncs;
    total.names += one.names;
    total.bytes_read += one.bytes_read;
    total.bytes_written += one.bytes_written;
    for (std::size_t k = 0; k < call_kinds; ++k) total.seconds[k] += one.seconds[k];
}

void add_spread_counters(benchmark::State& state, std::vector<double> seconds,
                         const std::string& prefix) {
    // Without this, front() and the index n / 2 - 1 would reach outside an empty vector.
    if (seconds.empty()) return;
    std::sort(seconds.begin(), seconds.end());
    const std::size_t n = seconds.size();
    // Sorted times 1, 2, 4, 9 give (2 + 4) / 2 = 3; with three times, index 1 is the middle.
    const double median = n % 2 == 1 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    state.counters[prefix + "median_us"] = median * 1e6;
    state.counters[prefix + "min_us"] = seconds.front() * 1e6;
}

}  // namespace railway::bench
