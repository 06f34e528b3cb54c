// Resident memory of a desk after 100 and after 100,000 rounds of screens (main menu,
// upcoming travels, a key, main menu), run by the screen driver itself from the home screen
// through a login. The console keeps nothing, so what grows is the desk's.
#include <benchmark/benchmark.h>

#include "bench_counters.hpp"
#include "bench_store.hpp"
#include "desk.hpp"
#include "driver.hpp"
#include "scenes.hpp"
#include "shell/brand.hpp"
#include "support/scripted_console.hpp"

namespace railway::bench {
namespace {

using testing::keep_output;
using testing::script_part;
using testing::scripted_console;

// Any key at the banner, login, name, password, Enter, confirmation; then the rounds.
std::vector<script_part> session_keys(std::int64_t rounds) {
    return {{" 1" + std::string(viewer) + "\n" + std::string(generated_password) + "\ry", 1},
            {"3x", static_cast<std::size_t>(rounds)}};
}

void BM_resident_after_rounds(benchmark::State& state) {
    posix_file_system fs;
    bench_store s(fs, viewer_scene());
    for (auto _ : state) {
        const long before = resident_kb();
        long at_end = 0;
        scripted_console con(session_keys(state.range(0)), keep_output::size_only);
        con.on_end([&] { at_end = resident_kb(); });
        desk d{con, s.store(), least_cost()};
        run_screens(d, program_brand());
        state.counters["rss_before_kb"] = static_cast<double>(before);
        state.counters["rss_after_kb"] = static_cast<double>(at_end);
        state.counters["rss_growth_kb"] = static_cast<double>(at_end - before);
        state.counters["bytes_shown"] = static_cast<double>(con.bytes_written());
    }
    state.counters["rounds"] = static_cast<double>(state.range(0));
    add_memory_counters(state);
}
BENCHMARK(BM_resident_after_rounds)
    ->Arg(100)
    ->Arg(100000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace railway::bench
