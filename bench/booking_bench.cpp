// Booking and cancellation on a real directory with waiting lists of 10, 1,000 and 10,000
// entries (the booking also 100,000), with their file calls; against what one durable write costs
// on this disk: an fsync after a small write, and the store's replacement of a small file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "bench_counters.hpp"
#include "bench_store.hpp"
#include "scenes.hpp"
#include "store/file_ops.hpp"
#include "support/temp_dir.hpp"
#include "timed_operation.hpp"

namespace railway::bench {
namespace {

using testing::temp_dir;

booking_request on_train0(std::string_view user, compartment c) {
    return {user, station_id{trains[0].frto[0]}, station_id{trains[0].frto[1]}, train_id{0}, c};
}

// The user's booking in that compartment of train 0, or none (PNR 0).
passenger booking_in(reservation_store& store, std::string_view user, compartment c) {
    const auto b = store.bookings_of(user);
    if (b)
        for (const passenger& p : *b)
            if (p.train_no == trains[0].train_no && p.cmpt == code_of(c)) return p;
    return {};
}

// The user's n-th booking (from 1), or none (PNR 0).
passenger nth_booking(reservation_store& store, std::string_view user, std::size_t n) {
    const auto b = store.bookings_of(user);
    return b && b->size() >= n ? (*b)[n - 1] : passenger{};
}

// The waiting scene, open. An operation is undone by the opposite operations, outside the
// time taken, so that every round meets the same lists.
class waiting_fixture {
  public:
    explicit waiting_fixture(std::size_t waiting)
        : scene_(make_waiting_scene(waiting)), open_(fs, scene_.dir) {}

    [[nodiscard]] text_store& store() { return open_.store(); }
    [[nodiscard]] const std::string& booker() const { return scene_.booker; }
    [[nodiscard]] const std::string& last_waiter() const { return scene_.last_waiter; }
    [[nodiscard]] bool done(op_status s) const { return s == op_status::done; }

    posix_file_system disk;
    counting_file_system fs{disk};

  private:
    waiting_scene scene_;
    bench_store open_;
};

void add_waiting_counter(benchmark::State& state) {
    state.counters["waiting"] = static_cast<double>(state.range(0));
}

void BM_book(benchmark::State& state) {
    waiting_fixture f(static_cast<std::size_t>(state.range(0)));
    time_each(
        state, f.fs,
        [&] {
            const booking_result b = f.store().book(on_train0(f.booker(), compartment::nonac1));
            return f.done(b.status) && b.p.status == status_confirmed;
        },
        [&] { (void)f.store().cancel(f.booker(), nth_booking(f.store(), f.booker(), 3)); });
    add_waiting_counter(state);
}

void BM_cancel_no_promotion(benchmark::State& state) {
    waiting_fixture f(static_cast<std::size_t>(state.range(0)));
    time_each(
        state, f.fs,
        [&] {
            return f.done(
                f.store().cancel(f.booker(), nth_booking(f.store(), f.booker(), 2)).status);
        },
        [&] { (void)f.store().book(on_train0(f.booker(), compartment::nonac1)); });
    add_waiting_counter(state);
}

void BM_cancel_with_promotion(benchmark::State& state) {
    waiting_fixture f(static_cast<std::size_t>(state.range(0)));
    time_each(
        state, f.fs,
        [&] {
            const passenger seat = booking_in(f.store(), f.booker(), compartment::ac1);
            const long long waiter = booking_in(f.store(), f.last_waiter(), compartment::ac1).PNR;
            const bool cancelled = f.done(f.store().cancel(f.booker(), seat).status);
            const auto promoted = f.store().bookings_of(f.last_waiter());
            return cancelled && promoted && promoted->front().PNR == waiter &&
                   promoted->front().status == status_confirmed;
        },
        [&] {
            // The last waiter gives the seat back to the booker and waits again at the tail.
            (void)f.store().cancel(f.last_waiter(), nth_booking(f.store(), f.last_waiter(), 1));
            (void)f.store().book(on_train0(f.booker(), compartment::ac1));
            (void)f.store().book(on_train0(f.last_waiter(), compartment::ac1));
        });
    add_waiting_counter(state);
}

// The step a promotion repeats for every entry it looks at.
void BM_read_account(benchmark::State& state) {
    waiting_fixture f(10);
    time_each(
        state, f.fs, [&] { return f.store().bookings_of(f.booker()).ok(); }, [] {});
}

// The booking also at the length the lists reach in the directory of 100,000 accounts.
BENCHMARK(BM_book)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(
    benchmark::kMicrosecond);
BENCHMARK(BM_cancel_no_promotion)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cancel_with_promotion)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_read_account)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One fsync after rewriting a line of a small file: the unit of durability on this disk.
void BM_fsync_small_write(benchmark::State& state) {
    const temp_dir dir("railway-bench");
    const std::string path = dir.str() + "/t0.txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    constexpr std::string_view line = "0 0 1 0 0\n";
    for (auto _ : state) {
        if (::pwrite(fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size()) ||
            ::fsync(fd) != 0) {
            state.SkipWithError("write or fsync failed");
            break;
        }
    }
    ::close(fd);
    add_memory_counters(state);
}
BENCHMARK(BM_fsync_small_write)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The store's atomic replacement of a small file, as every booking does three times.
void BM_replace_small_file(benchmark::State& state) {
    const temp_dir dir("railway-bench");
    posix_file_system disk;
    counting_file_system fs{disk};
    time_each(
        state, fs, [&] { return replace_file(fs, dir.str(), "t0.txt", "0 0 1 0 0\n"); }, [] {});
}
BENCHMARK(BM_replace_small_file)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace railway::bench
