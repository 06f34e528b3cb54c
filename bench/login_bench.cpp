// The verifier at the production cost, and the one-second pause of the login screen, which
// runs the check inside the pause: on the terminal console a pause with the check in it lasts
// as long as a pause without.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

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

// The pause after the login's confirmation with the check inside it, as the login screen
// calls it, against its floor, the pause alone, in turn. Nothing is written, so the console
// writes nothing out.
void BM_pause_with_verify(benchmark::State& state) {
    const auto token = make_verifier(password, interactive_cost());
    terminal_console con;
    bool matched = true;
    const auto pause = [&](bool check) {
        const auto start = std::chrono::steady_clock::now();
        const auto pause_end = con.now() + std::chrono::seconds(1);
        if (check) matched = token && verify_password(password, *token) && matched;
        con.pause_until(pause_end);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> with_check;
    std::vector<double> alone;
    for (auto _ : state) {
        const bool floor_first = with_check.size() % 2 == 1;
        if (floor_first) alone.push_back(pause(false));
        with_check.push_back(pause(true));
        state.SetIterationTime(with_check.back());
        if (!floor_first) alone.push_back(pause(false));
    }
    if (!matched) state.SkipWithError("the password did not verify");
    add_spread_counters(state, std::move(with_check), "");
    add_spread_counters(state, std::move(alone), "floor_");
    add_memory_counters(state);
}

BENCHMARK(BM_make_verifier)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_verify_password)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pause_with_verify)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace railway::bench
