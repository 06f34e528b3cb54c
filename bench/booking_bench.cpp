// Booking and cancellation on a real directory with waiting lists of 10, 8,094 and 100,010
// entries, each against its floor, run interleaved with it: a booking against one line
// appended to a file of the account's size and flushed; a cancellation or a promotion against
// one rename-based rewrite of each account file it changes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <memory>

#include "bench_counters.hpp"
#include "bench_store.hpp"
#include "scenes.hpp"
#include "support/whole_file.hpp"
#include "timed_operation.hpp"

namespace railway::bench {
namespace {

booking_request on_train0(std::string_view user, compartment c) {
    return {user, station_id{trains[0].frto[0]}, station_id{trains[0].frto[1]}, train_id{0}, c};
}

// The user's booking in that compartment of train 0, or none (PNR 0).
passenger booking_in(reservation_store& store, std::string_view user, compartment c) {
    const auto b = store.bookings_of(user);
    if (b)
        for (const passenger& p : *b)
            if (p.train.id() == train_id{0} && p.cmpt.id() == c) return p;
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
        : waiting_(waiting), scene_(make_waiting_scene(waiting)), open_(fs, scene_.dir) {}

    [[nodiscard]] std::size_t waiting() const { return waiting_; }
    [[nodiscard]] text_store& store() { return open_.store(); }
    [[nodiscard]] const std::string& root() const { return open_.root(); }
    [[nodiscard]] std::string account_text(std::string_view user) const {
        return testing::read_text(open_.account_path(user));
    }
    [[nodiscard]] const std::string& booker() const { return scene_.booker; }
    [[nodiscard]] const std::string& last_waiter() const { return scene_.last_waiter; }
    [[nodiscard]] bool done(op_status s) const { return s == op_status::done; }

    posix_file_system disk;
    counting_file_system fs{disk};

  private:
    std::size_t waiting_;
    waiting_scene scene_;
    bench_store open_;
};

// One scene at a time, kept from one run of a benchmark to the next (Google Benchmark runs a
// benchmark several times to find its iterations); every benchmark leaves it as it found it.
waiting_fixture& fixture_of(const benchmark::State& state) {
    static std::unique_ptr<waiting_fixture> kept;
    const auto waiting = static_cast<std::size_t>(state.range(0));
    if (!kept || kept->waiting() != waiting) {
        kept.reset();
        kept = std::make_unique<waiting_fixture>(waiting);
    }
    return *kept;
}

// A file of the data directory that is no account (its name is too short for a user name),
// for the floors to write.
constexpr std::string_view floor_name = "floor.txt";
constexpr std::string_view floor_temp = "floor.tmp";

// The floor of a booking: the booking's line appended to a file as large as the account
// file, and flushed; the file is opened and closed, as the account file must be.
class append_floor {
  public:
    append_floor(const std::string& dir, const std::string& content, std::string line)
        : path_(dir + '/' + std::string(floor_name)),
          size_(content.size()),
          line_(std::move(line)) {
        testing::write_text(path_, content);
    }
    ~append_floor() { ::unlink(path_.c_str()); }
    append_floor(const append_floor&) = delete;
    append_floor& operator=(const append_floor&) = delete;

    [[nodiscard]] bool run() const {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok =
            ::write(fd, line_.data(), line_.size()) == static_cast<ssize_t>(line_.size()) &&
            ::fsync(fd) == 0;
        return ::close(fd) == 0 && ok;
    }
    void undo() const { (void)::truncate(path_.c_str(), static_cast<off_t>(size_)); }

  private:
    std::string path_;
    std::size_t size_;
    std::string line_;
};

// The floor of a change to one account: the file written under a temporary name, flushed,
// renamed over the old one and the directory flushed; as many times as accounts change.
class rewrite_floor {
  public:
    rewrite_floor(std::string dir, std::vector<std::string> contents)
        : dir_(std::move(dir)), contents_(std::move(contents)) {}
    ~rewrite_floor() { ::unlink((dir_ + '/' + std::string(floor_name)).c_str()); }
    rewrite_floor(const rewrite_floor&) = delete;
    rewrite_floor& operator=(const rewrite_floor&) = delete;

    [[nodiscard]] bool run() const {
        for (const std::string& content : contents_)
            if (!rewrite(content)) return false;
        return true;
    }

  private:
    [[nodiscard]] bool rewrite(const std::string& content) const {
        const std::string temp = dir_ + '/' + std::string(floor_temp);
        const std::string target = dir_ + '/' + std::string(floor_name);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const bool written =
            ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
            ::fsync(fd) == 0;
        if (::close(fd) != 0 || !written || ::rename(temp.c_str(), target.c_str()) != 0)
            return false;
        const int d = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d < 0) return false;
        const bool synced = ::fsync(d) == 0;
        return ::close(d) == 0 && synced;
    }

    std::string dir_;
    std::vector<std::string> contents_;
};

void add_waiting_counter(benchmark::State& state) {
    state.counters["waiting"] = static_cast<double>(state.range(0));
}

void BM_book(benchmark::State& state) {
    waiting_fixture& f = fixture_of(state);
    const append_floor floor(f.root(), f.account_text(f.booker()), "\n1000012345 12674 2 9 3 1 c");
    time_against_floor(
        state, f.fs,
        [&] {
            const booking_result b = f.store().book(on_train0(f.booker(), compartment::nonac1));
            return f.done(b.status) && b.p.status == status_confirmed;
        },
        [&] { (void)f.store().cancel(f.booker(), nth_booking(f.store(), f.booker(), 3)); },
        [&] { return floor.run(); }, [&] { floor.undo(); });
    add_waiting_counter(state);
}

// The booker's own waiting booking, for 2nd AC at the tail of the list, cancelled; booked
// again untimed.
void BM_cancel_waiting(benchmark::State& state) {
    waiting_fixture& f = fixture_of(state);
    const auto wait = [&] {
        const booking_result b = f.store().book(on_train0(f.booker(), compartment::ac2));
        return f.done(b.status) && b.p.status == status_waiting;
    };
    if (!wait()) {
        state.SkipWithError("the booker could not join the waiting list");
        return;
    }
    const rewrite_floor floor(f.root(), {f.account_text(f.booker())});
    time_against_floor(
        state, f.fs,
        [&] {
            return f.done(
                f.store().cancel(f.booker(), nth_booking(f.store(), f.booker(), 3)).status);
        },
        [&] { (void)wait(); }, [&] { return floor.run(); }, [] {});
    (void)f.store().cancel(f.booker(), nth_booking(f.store(), f.booker(), 3));
    add_waiting_counter(state);
}

void BM_cancel_no_promotion(benchmark::State& state) {
    waiting_fixture& f = fixture_of(state);
    const rewrite_floor floor(f.root(), {f.account_text(f.booker())});
    time_against_floor(
        state, f.fs,
        [&] {
            return f.done(
                f.store().cancel(f.booker(), nth_booking(f.store(), f.booker(), 2)).status);
        },
        [&] { (void)f.store().book(on_train0(f.booker(), compartment::nonac1)); },
        [&] { return floor.run(); }, [] {});
    add_waiting_counter(state);
}

void BM_cancel_with_promotion(benchmark::State& state) {
    waiting_fixture& f = fixture_of(state);
    const rewrite_floor floor(f.root(),
                              {f.account_text(f.booker()), f.account_text(f.last_waiter())});
    time_against_floor(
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
        },
        [&] { return floor.run(); }, [] {});
    add_waiting_counter(state);
}

// A short list, one of a few thousand and the length the lists reach in the directory of
// 100,000 accounts.
void waiting_sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10)->Arg(8094)->Arg(100010)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_book)->Apply(waiting_sizes);
BENCHMARK(BM_cancel_waiting)->Apply(waiting_sizes);
BENCHMARK(BM_cancel_no_promotion)->Apply(waiting_sizes);
BENCHMARK(BM_cancel_with_promotion)->Apply(waiting_sizes);

}  // namespace
}  // namespace railway::bench
