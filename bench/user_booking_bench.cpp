// The booking as the user meets it: from the compartment key, the last key of a booking, to
// the main menu waiting for the next key, on the scripted console. The one-second pause after
// "SUCCESSFULLY BOOKED." is left out (the scripted console does not sleep), so what remains
// is the desk's own work, of which the fsyncs are counted.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_counters.hpp"
#include "bench_store.hpp"
#include "desk.hpp"
#include "reservations/reservation_screens.hpp"
#include "scenes.hpp"
#include "shell/home.hpp"
#include "stopwatch_console.hpp"
#include "support/scripted_console.hpp"

namespace railway::bench {
namespace {

using testing::scripted_console;

[[nodiscard]] bool undo_last_booking(reservation_store& store, std::string_view user) {
    const auto bookings = store.bookings_of(user);
    return bookings && !bookings->empty() &&
           store.cancel(user, bookings->back()).status == op_status::done;
}

// The booking menu's search by stations from Hinigaran (4) to Zaraga (30), the first train
// found, its confirmation, then 1st NON AC (3), which has seats.
constexpr std::string_view booking_keys = "14\n30\n1y3";

// The wait after the compartment key, or nothing when the screens went elsewhere.
std::optional<stopwatch_console::clock::duration> book_on_screen(reservation_store& store,
                                                                 const current_user& u) {
    scripted_console script{std::string(booking_keys)};
    stopwatch_console con(script);
    desk d{con, store, least_cost()};
    if (newbooking(d, u).id != screen::mainmenu || !script.script_done()) return std::nullopt;
    try {
        (void)mainmenu(con, u);
    } catch (const end_of_input&) {
        // The main menu asked for its key: that is where the wait ends.
    }
    if (script.output().find("SUCCESSFULLY BOOKED.[pause]") == std::string::npos)
        return std::nullopt;
    return con.last_wait();
}

void BM_booking_seen_by_user(benchmark::State& state) {
    posix_file_system disk;
    counting_file_system fs{disk};
    bench_store s(fs, viewer_scene());
    text_store& store = s.store();
    const current_user u{std::string(viewer), generated_token()};
    fs_counts total;
    for (auto _ : state) {
        fs.reset();
        const auto wait = book_on_screen(store, u);
        if (!wait) {
            state.SkipWithError("the booking screens did not go as expected");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*wait).count());
        accumulate(total, fs.counts());
        // The booking given back, so that every round books the same seat.
        if (!undo_last_booking(store, viewer)) {
            state.SkipWithError("the booking could not be given back");
            break;
        }
    }
    add_file_counters(state, total);
    add_memory_counters(state);
}
BENCHMARK(BM_booking_seen_by_user)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace railway::bench
