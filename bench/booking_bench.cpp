// Booking and cancellation on a real directory with waiting lists of 10, 1,000 and 10,000
// entries (the booking also 100,000), with their file calls; against what one durable write costs
// on this disk: an fsync after a small write, and the store's replacement of a small file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "bench_counters.hpp"
#include "bench_store.hpp"
#include "reservations/booking.hpp"
#include "scenes.hpp"
#include "store/file_ops.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"
#include "timed_operation.hpp"

namespace railway::bench {
namespace {

using testing::read_text;
using testing::temp_dir;
using testing::write_text;

// The waiting scene, open, with what its undo puts back.
class waiting_fixture {
  public:
    explicit waiting_fixture(std::size_t waiting)
        : scene_(make_waiting_scene(waiting)),
          open_(fs, scene_.dir),
          booker_text_(read_text(path(booker()))),
          waiter_text_(read_text(path(scene_.last_waiter))),
          before_(store().state) {}

    [[nodiscard]] data_store& store() { return open_.store(); }
    [[nodiscard]] const std::string& booker() const { return scene_.booker; }
    [[nodiscard]] int waiting() { return store().state.trains[0].nw(); }
    // The two account files an operation may change, and the state in memory.
    void undo() {
        store().state = before_;
        write_text(path(booker()), booker_text_);
        write_text(path(scene_.last_waiter), waiter_text_);
    }

    posix_file_system disk;
    counting_file_system fs{disk};

  private:
    [[nodiscard]] std::string path(std::string_view user) const { return open_.account_path(user); }

    waiting_scene scene_;
    bench_store open_;
    std::string booker_text_;
    std::string waiter_text_;
    railway_state before_;
};

void add_waiting_counter(benchmark::State& state) {
    state.counters["waiting"] = static_cast<double>(state.range(0));
}

void BM_book(benchmark::State& state) {
    waiting_fixture f(static_cast<std::size_t>(state.range(0)));
    const choice c{trains[0].frto[0], trains[0].frto[1], 0};
    time_each(
        state, f.fs,
        [&] {
            const booking b = book(f.store(), f.booker(), c, 3);
            return b.outcome == write_outcome::done && b.p.status == status_confirmed;
        },
        [&] { f.undo(); });
    add_waiting_counter(state);
}

void BM_cancel_no_promotion(benchmark::State& state) {
    const int waiting = static_cast<int>(state.range(0));
    waiting_fixture f(static_cast<std::size_t>(waiting));
    time_each(
        state, f.fs,
        [&] {
            const cancellation c = cancel(f.store(), f.booker(), 2);
            return c.outcome == write_outcome::done && f.waiting() == waiting;
        },
        [&] { f.undo(); });
    add_waiting_counter(state);
}

void BM_cancel_with_promotion(benchmark::State& state) {
    const int waiting = static_cast<int>(state.range(0));
    waiting_fixture f(static_cast<std::size_t>(waiting));
    time_each(
        state, f.fs,
        [&] {
            const cancellation c = cancel(f.store(), f.booker(), 1);
            return c.outcome == write_outcome::done && f.waiting() == waiting - 1;
        },
        [&] { f.undo(); });
    add_waiting_counter(state);
}

// The step a promotion repeats for every entry it passes over.
void BM_read_account(benchmark::State& state) {
    waiting_fixture f(10);
    time_each(
        state, f.fs, [&] { return f.store().read_account(f.booker()).has_value(); }, [] {});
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
