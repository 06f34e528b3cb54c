// The verifier at the production cost, against the one-second pause of the login screen,
// which runs the check inside the pause: on the terminal console a pause with the check in it
// lasts as long as a pause without.
#include <benchmark/benchmark.h>

#include "accounts/verifier.hpp"
#include "bench_counters.hpp"
#include "shell/terminal_console.hpp"

namespace railway::bench {
namespace {

constexpr std::string_view password = "password1";

void BM_make_verifier(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(make_verifier(password, interactive_cost()));
    add_memory_counters(state);
}

void BM_verify_password(benchmark::State& state) {
    const auto token = make_verifier(password, interactive_cost());
    for (auto _ : state) {
        if (!token || !verify_password(password, *token)) {
            state.SkipWithError("the password did not verify");
            break;
        }
    }
    add_memory_counters(state);
}

// The pause after the login's confirmation, first empty, then with the check inside it, as
// the login screen calls it. Nothing is written, so the console writes nothing out.
void BM_pause_alone(benchmark::State& state) {
    terminal_console con;
    for (auto _ : state) con.delay(1);
    add_memory_counters(state);
}

void BM_pause_with_verify(benchmark::State& state) {
    const auto token = make_verifier(password, interactive_cost());
    terminal_console con;
    bool matched = true;
    for (auto _ : state) {
        const auto pause_end = con.now() + std::chrono::seconds(1);
        matched = token && verify_password(password, *token) && matched;
        con.pause_until(pause_end);
    }
    if (!matched) state.SkipWithError("the password did not verify");
    add_memory_counters(state);
}

BENCHMARK(BM_make_verifier)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_verify_password)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pause_alone)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pause_with_verify)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace railway::bench
