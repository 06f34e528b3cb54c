// A desk killed at any instant, most likely inside a transaction: every booking and
// cancellation it reported done is still so, and the state keeps every rule.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "store/pg/pg_store.hpp"
#include "support/listed_booking.hpp"
#include "support/pg_scratch.hpp"

namespace railway::testing {
namespace {

constexpr std::string_view user = "killed1";

void report(int fd, char what, long long pnr) {
    const std::string line = what + std::string(" ") + std::to_string(pnr) + "\n";
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(3);
}

// The child books and cancels as fast as it can and reports each one only once it is done.
[[noreturn]] void run_desk(const std::string& conninfo, int fd) {
    pg_store store(conninfo);
    if (store.open().outcome == open_outcome::refused) ::_exit(2);
    std::vector<long long> mine;
    for (long long i = 0;; ++i) {
        const booking_result b =
            store.book({user, station_id{2}, station_id{9}, train_id{0}, compartment::ac1});
        if (b.status != op_status::done) ::_exit(4);
        report(fd, 'b', b.p.PNR);
        mine.push_back(b.p.PNR);
        if (i % 4 == 3) {
            const long long pnr = mine[mine.size() - 3];
            if (store.cancel(user, listed(store, user, pnr)).status != op_status::done) ::_exit(5);
            report(fd, 'x', pnr);
        }
    }
}

// Reads reports until `wanted` bookings are in, then kills the child without warning.
std::map<long long, bool> run_and_kill(const std::string& conninfo, int wanted) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        run_desk(conninfo, fds[1]);
    }
    ::close(fds[1]);
    std::map<long long, bool> alive;
    std::string pending;
    int booked = 0;
    char buf[512];
    while (booked < wanted) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            std::istringstream line(pending.substr(0, nl));
            pending.erase(0, nl + 1);
            char what = 0;
            long long pnr = 0;
            line >> what >> pnr;
            alive[pnr] = what == 'b';
            booked += what == 'b';
        }
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the desk ended by itself with " << status;
    return alive;
}

TEST(pg_killed_test, a_desk_killed_in_the_middle_loses_nothing_it_reported) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    pg_store store(db.conninfo());
    ASSERT_NE(store.open().outcome, open_outcome::refused);
    ASSERT_EQ(store.create_account(user, "$tok"), create_result::created);

    std::map<long long, bool> reported;
    // Past the 60 seats, so that kills land in waiting bookings and promotions too.
    for (const int wanted : {25, 31, 37}) reported.merge(run_and_kill(db.conninfo(), wanted));

    const auto stored = store.bookings_of(user);
    ASSERT_TRUE(stored.ok());
    std::map<long long, passenger> by_pnr;
    for (const passenger& p : *stored) by_pnr[p.PNR] = p;
    for (const auto& [pnr, booked] : reported)
        EXPECT_EQ(by_pnr.count(pnr), booked ? 1u : 0u)
            << pnr << (booked ? " was reported booked" : " was reported cancelled");
    // Each kill after a COMMIT and before its report leaves at most one booking unreported.
    int unreported = 0;
    for (const auto& [pnr, p] : by_pnr) unreported += reported.count(pnr) == 0;
    EXPECT_LE(unreported, 3);
    EXPECT_GT(by_pnr.size(), 60u);
    EXPECT_EQ(store.check_invariants(), std::vector<std::string>{});
}

}  // namespace
}  // namespace railway::testing
