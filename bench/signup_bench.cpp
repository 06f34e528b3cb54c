// Sign-up as the user meets it: from the confirmation key to the main menu waiting for its
// key, on the scripted console, with the production cost of the verifier. Unlike the login's
// check, making the verifier does not run inside a pause, so the user waits for it before
// "THANK YOU FOR SIGNING UP" appears; the one-second pause after that is left out.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>

#include "accounts/account_screens.hpp"
#include "bench_counters.hpp"
#include "bench_store.hpp"
#include "desk.hpp"
#include "scenes.hpp"
#include "shell/home.hpp"
#include "stopwatch_console.hpp"
#include "support/scripted_console.hpp"

namespace railway::bench {
namespace {

using testing::scripted_console;

constexpr std::string_view new_user = "newuser01";
// The name, the password, Enter, the confirmation.
constexpr std::string_view signup_keys = "newuser01\npassword1\ry";

std::optional<stopwatch_console::clock::duration> sign_up_on_screen(reservation_store& store) {
    scripted_console script{std::string(signup_keys)};
    stopwatch_console con(script);
    desk d{con, store, interactive_cost()};
    const next_screen next = signup(d);
    if (next.id != screen::mainmenu || !next.user || !script.script_done()) return std::nullopt;
    try {
        (void)mainmenu(con, *next.user);
    } catch (const end_of_input&) {
        // The main menu asked for its key: that is where the wait ends.
    }
    return con.last_wait();
}

void BM_signup_seen_by_user(benchmark::State& state) {
    posix_file_system disk;
    counting_file_system fs{disk};
    bench_store s(fs, viewer_scene());
    const std::string account = s.account_path(new_user);
    fs_counts total;
    for (auto _ : state) {
        fs.reset();
        const auto wait = sign_up_on_screen(s.store());
        if (!wait) {
            state.SkipWithError("the sign-up screens did not go as expected");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*wait).count());
        accumulate(total, fs.counts());
        ::unlink(account.c_str());
    }
    add_file_counters(state, total);
    add_memory_counters(state);
}
BENCHMARK(BM_signup_seen_by_user)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace railway::bench
