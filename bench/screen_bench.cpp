// A round of screens: the main menu, '3', the upcoming travels of an account with three
// bookings, a key, and the main menu again; against writing the same bytes to /dev/null in
// the same two writes a terminal console makes (it writes out before each key read).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "bench_counters.hpp"
#include "bench_store.hpp"
#include "desk.hpp"
#include "reservations/reservation_screens.hpp"
#include "scenes.hpp"
#include "shell/home.hpp"
#include "support/scripted_console.hpp"

namespace railway::bench {
namespace {

using testing::scripted_console;

// A scripted console and a desk on it; replaced now and then, since the console keeps
// every byte written and every key typed.
struct scripted_session {
    explicit scripted_session(reservation_store& store) : d{con, store, least_cost()} {}
    scripted_console con;
    desk d;
};

constexpr std::string_view round_keys = "3x";
constexpr std::size_t rounds_per_session = 1024;

// One round; false unless the screens went where the round expects.
bool round(scripted_session& s, const current_user& u) {
    s.con.type(round_keys);
    if (mainmenu(s.con, u).id != screen::check_upcoming) return false;
    return check_upcoming(s.d, u).id == screen::mainmenu;
}

void BM_screen_round(benchmark::State& state) {
    posix_file_system fs;
    bench_store s(fs, viewer_scene());
    const current_user u{std::string(viewer), generated_token()};
    auto session = std::make_unique<scripted_session>(s.store());
    std::size_t bytes = 0;
    std::size_t rounds = 0;
    for (auto _ : state) {
        if (++rounds % rounds_per_session == 0) {
            bytes += session->con.output().size();
            session = std::make_unique<scripted_session>(s.store());
        }
        if (!round(*session, u)) {
            state.SkipWithError("the screens did not go as expected");
            break;
        }
    }
    bytes += session->con.output().size();
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    add_memory_counters(state);
}
BENCHMARK(BM_screen_round)->Unit(benchmark::kMicrosecond);

// The bytes of the two screens of one round, as the scripted console records them.
std::pair<std::string, std::string> round_output() {
    posix_file_system fs;
    bench_store s(fs, viewer_scene());
    const current_user u{std::string(viewer), generated_token()};
    scripted_session session(s.store());
    session.con.type(round_keys);
    (void)mainmenu(session.con, u);
    std::string menu = session.con.take_output();
    (void)check_upcoming(session.d, u);
    return {std::move(menu), session.con.take_output()};
}

void BM_devnull_same_bytes(benchmark::State& state) {
    const auto [menu, view] = round_output();
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(::write(fd, menu.data(), menu.size()));
        benchmark::DoNotOptimize(::write(fd, view.data(), view.size()));
    }
    ::close(fd);
    state.counters["bytes"] = static_cast<double>(menu.size() + view.size());
    add_memory_counters(state);
}
BENCHMARK(BM_devnull_same_bytes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace railway::bench
