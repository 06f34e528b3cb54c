// pg_desks_bench CONNINFO SECONDS: bookings per second with 1 and 4 desks on a database (each
// desk its own store and connection, in a thread of its own) beside one desk on the text files,
// and the fsyncs of each per booking; 16 desks on one compartment against their floor, the
// same 16 spread over compartments, in five rounds of a fifth of the time each, taken in turn;
// then the longest a booking waited among 15 desks on one compartment while a 16th, a process
// of its own, was stopped again and again (SIGSTOP for a second at a time), beside the same
// run without stops. The database must be empty; the server should be a durable one
// (tests/pg/with_pg_server.sh --durable). One line per figure, as "NAME<TAB>KEY<TAB>VALUE",
// for bench/run.sh.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "counting_file_system.hpp"
#include "store/pg/pg_connection.hpp"
#include "store/pg/pg_store.hpp"
#include "store/text_store.hpp"
#include "support/temp_dir.hpp"

namespace {

using clock_type = std::chrono::steady_clock;
using namespace railway;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "pg_desks_bench: %s\n", why.c_str());
    std::exit(1);
}

void figure(const std::string& name, const char* key, double value) {
    std::printf("%s\t%s\t%.6g\n", name.c_str(), key, value);
}

// The compartment desk i books: its own, or all the same one.
booking_request request_of(std::string_view user, int i, bool same) {
    const int slot = same ? 0 : i % (train_count * compartment_count);
    return {user, station_id{2}, station_id{9}, train_id{slot / compartment_count},
            all_compartments[static_cast<std::size_t>(slot % compartment_count)]};
}

// Books without pause until the time is up; each booking is given back at once, outside the
// count, so that the compartments neither fill nor grow long waiting lists.
long book_until(reservation_store& store, const booking_request& r, clock_type::time_point end,
                std::chrono::duration<double>& booking_time,
                std::chrono::duration<double>* longest = nullptr) {
    long n = 0;
    while (clock_type::now() < end) {
        const auto t0 = clock_type::now();
        const booking_result b = store.book(r);
        const auto took = clock_type::now() - t0;
        booking_time += took;
        if (longest) *longest = std::max(*longest, std::chrono::duration<double>(took));
        if (b.status != op_status::done) fail("a booking failed");
        ++n;
        if (store.cancel(r.user, b.p).status != op_status::done) fail("a cancellation failed");
    }
    return n;
}

// WAL flushes of the whole server so far: the fsyncs a commit waits for.
long long wal_syncs(pg::connection& admin) {
    const pg::rows r = admin.exec("SELECT wal_sync FROM pg_stat_wal");
    return r.ok() ? r.integer(0, 0).value_or(0) : -1;
}

// Waits, 10 s at most, until the server has no client session but the caller's.
void wait_for_other_sessions_to_end(pg::connection& admin) {
    const auto give_up = clock_type::now() + std::chrono::seconds(10);
    while (clock_type::now() < give_up) {
        const pg::rows r = admin.exec(
            "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid "
            "<> pg_backend_pid()");
        if (!r.ok()) fail("the server's sessions could not be listed");
        if (r.integer(0, 0) == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fail("the desks' sessions did not end");
}

// What one run of desks did.
struct desks_run {
    long bookings = 0;
    double seconds = 0;
    double booking_seconds = 0;
    long long wal_syncs = 0;

    [[nodiscard]] double per_second() const { return static_cast<double>(bookings) / seconds; }
};

// Desks, each with an account of its own named after the run (tag), booking for the time
// given; same puts them all on one compartment.
desks_run database_desks(const std::string& conninfo, const std::string& tag, int desks, bool same,
                         double seconds) {
    pg::connection admin(conninfo, {});
    if (!admin.connect()) fail(admin.error());
    std::vector<std::unique_ptr<pg_store>> stores;
    std::vector<std::string> users;
    for (int i = 0; i < desks; ++i) {
        stores.push_back(std::make_unique<pg_store>(conninfo));
        const open_report opened = stores.back()->open();
        if (opened.outcome == open_outcome::refused) fail(opened.refusal);
        users.push_back("bench" + tag + std::to_string(100 + i));
        if (stores.back()->create_account(users.back(), "$tok") != create_result::created)
            fail("the account " + users.back() + " could not be made");
    }
    std::vector<long> counts(static_cast<std::size_t>(desks));
    std::vector<std::chrono::duration<double>> times(static_cast<std::size_t>(desks));
    const long long syncs_before = wal_syncs(admin);
    const auto start = clock_type::now();
    const auto end = start + std::chrono::duration_cast<clock_type::duration>(
                                 std::chrono::duration<double>(seconds));
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < desks; ++i)
            threads.emplace_back([&, i] {
                const auto k = static_cast<std::size_t>(i);
                counts[k] = book_until(*stores[k], request_of(users[k], i, same), end, times[k]);
            });
    }
    desks_run run;
    run.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    // A session hands its counts to the server's statistics only now and then, and surely when
    // it ends: the flushes are read once the desks' sessions are gone.
    stores.clear();
    wait_for_other_sessions_to_end(admin);
    run.wal_syncs = wal_syncs(admin) - syncs_before;
    for (int i = 0; i < desks; ++i) {
        run.bookings += counts[static_cast<std::size_t>(i)];
        run.booking_seconds += times[static_cast<std::size_t>(i)].count();
    }
    return run;
}

// The figures of one or more runs of the same desks: bookings per second over all of them,
// and with several runs the median and the best run's rate; a booking's mean time; and the
// WAL flushes per booking (each booking is followed by its cancellation, which commits too:
// half the flushes are the booking's).
void desks_figures(const std::string& name, const std::vector<desks_run>& runs) {
    desks_run all;
    std::vector<double> rates;
    for (const desks_run& r : runs) {
        all.bookings += r.bookings;
        all.seconds += r.seconds;
        all.booking_seconds += r.booking_seconds;
        all.wal_syncs += r.wal_syncs;
        rates.push_back(r.per_second());
    }
    std::sort(rates.begin(), rates.end());
    const std::size_t n = rates.size();
    figure(name, "bookings", static_cast<double>(all.bookings));
    figure(name, "bookings_per_s", all.per_second());
    if (n > 1) {
        figure(name, "median_per_s",
               n % 2 == 1 ? rates[n / 2] : (rates[n / 2 - 1] + rates[n / 2]) / 2);
        figure(name, "best_per_s", rates.back());
        figure(name, "rounds", static_cast<double>(n));
    }
    figure(name, "booking_us", 1e6 * all.booking_seconds / static_cast<double>(all.bookings));
    figure(name, "fsyncs_per_booking",
           static_cast<double>(all.wal_syncs) / 2 / static_cast<double>(all.bookings));
}

// 16 desks on one compartment against its floor, the same 16 desks spread over as many
// compartments (the same work with no lock shared), in rounds taken in turn, the first of the
// two changing from one round to the next.
void one_compartment_against_spread(const std::string& conninfo, int rounds, double seconds) {
    std::vector<desks_run> same;
    std::vector<desks_run> spread;
    for (int r = 0; r < rounds; ++r) {
        const std::string round = std::to_string(r);
        const auto run_same = [&] {
            same.push_back(database_desks(conninfo, "16s" + round + "u", 16, true, seconds));
        };
        const auto run_spread = [&] {
            spread.push_back(database_desks(conninfo, "16d" + round + "u", 16, false, seconds));
        };
        if (r % 2 == 0) {
            run_same();
            run_spread();
        } else {
            run_spread();
            run_same();
        }
    }
    desks_figures("pg:16:same", same);
    desks_figures("pg:16:spread", spread);
}

// The 16th desk, in a process of its own so that it can be stopped: books and gives back in
// the compartment of the others until it is killed.
pid_t start_stoppable_desk(const std::string& conninfo, const std::string& user) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    pg_store store(conninfo);
    if (store.open().outcome == open_outcome::refused) ::_exit(2);
    if (store.create_account(user, "$tok") != create_result::created) ::_exit(3);
    const booking_request r = request_of(user, 0, true);
    for (;;) {
        const booking_result b = store.book(r);
        if (b.status == op_status::done) (void)store.cancel(r.user, b.p);
    }
}

void stopped_desk(const std::string& conninfo, bool stop, double seconds) {
    const std::string tag = stop ? "stopped" : "unstopped";
    constexpr int desks = 15;
    std::vector<std::unique_ptr<pg_store>> stores;
    std::vector<std::string> users;
    for (int i = 0; i < desks; ++i) {
        stores.push_back(std::make_unique<pg_store>(conninfo));
        if (stores.back()->open().outcome == open_outcome::refused) fail("a desk did not start");
        users.push_back(std::string(stop ? "benchstop" : "benchfree") + std::to_string(100 + i));
        if (stores.back()->create_account(users.back(), "$tok") != create_result::created)
            fail("the account " + users.back() + " could not be made");
    }
    const pid_t child = start_stoppable_desk(conninfo, stop ? "benchstopkid" : "benchfreekid");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<std::chrono::duration<double>> longest(desks), times(desks);
    std::vector<long> counts(desks);
    const auto end = clock_type::now() + std::chrono::duration_cast<clock_type::duration>(
                                             std::chrono::duration<double>(seconds));
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < desks; ++i)
            threads.emplace_back([&, i] {
                const auto k = static_cast<std::size_t>(i);
                counts[k] = book_until(*stores[k], request_of(users[k], i, true), end, times[k],
                                       &longest[k]);
            });
        // A second stopped, half a second running, until the time is up.
        while (stop && clock_type::now() + std::chrono::milliseconds(1500) < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ::kill(child, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            ::kill(child, SIGCONT);
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    double most = 0;
    long total = 0;
    for (int i = 0; i < desks; ++i) {
        most = std::max(most, longest[static_cast<std::size_t>(i)].count());
        total += counts[static_cast<std::size_t>(i)];
    }
    figure("pg:" + tag, "longest_wait_ms", 1e3 * most);
    figure("pg:" + tag, "bookings", static_cast<double>(total));
}

void text_desk(double seconds) {
    testing::temp_dir dir{"railway-bench"};
    posix_file_system disk;
    bench::counting_file_system fs{disk};
    text_store store(fs, dir.data_root());
    const open_report opened = store.open();
    if (opened.outcome == open_outcome::refused) fail(opened.refusal);
    if (store.create_account("benchtext1", "$tok") != create_result::created)
        fail("the text account could not be made");
    const booking_request r = request_of("benchtext1", 0, false);
    // The fsyncs of a booking alone, counted by itself: the second, since the first also
    // reserves the directory's first block of PNRs, as the bookings of the run do not.
    long fsyncs_one = 0;
    for (int k = 0; k < 2; ++k) {
        fs.reset();
        const booking_result b = store.book(r);
        fsyncs_one = fs.counts().fsyncs;
        if (b.status != op_status::done) fail("the counted text booking failed");
        const op_status c = store.cancel(r.user, b.p).status;
        if (c != op_status::done)
            fail("its cancellation failed: " + std::to_string(static_cast<int>(c)));
    }
    std::chrono::duration<double> booking_time{};
    const auto start = clock_type::now();
    const long n = book_until(store, r,
                              start + std::chrono::duration_cast<clock_type::duration>(
                                          std::chrono::duration<double>(seconds)),
                              booking_time);
    const double elapsed = std::chrono::duration<double>(clock_type::now() - start).count();
    figure("text:1", "bookings", static_cast<double>(n));
    figure("text:1", "bookings_per_s", static_cast<double>(n) / elapsed);
    figure("text:1", "booking_us", 1e6 * booking_time.count() / static_cast<double>(n));
    figure("text:1", "fsyncs_per_booking", static_cast<double>(fsyncs_one));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pg_desks_bench CONNINFO SECONDS\n");
        return 2;
    }
    const std::string conninfo = argv[1];
    const double seconds = std::atof(argv[2]);
    text_desk(seconds);
    for (const int desks : {1, 4})
        desks_figures(
            "pg:" + std::to_string(desks) + ":spread",
            {database_desks(conninfo, std::to_string(desks) + "d", desks, false, seconds)});
    one_compartment_against_spread(conninfo, 5, seconds / 5);
    stopped_desk(conninfo, false, seconds);
    stopped_desk(conninfo, true, seconds);
    return 0;
}
