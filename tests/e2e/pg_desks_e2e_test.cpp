// Sixteen real desks on pseudo-terminals, one database: each signs up its own passenger and
// books the same train and compartment as fast as it can, well past its 60 seats, and some
// cancel. One desk is stopped (SIGSTOP) in the middle of a booking until the other fifteen
// have made all theirs. Afterwards every PNR is unique, no seat is held twice, every booking is
// one a desk was told of, the waiting list is in PNR order, no seat is free while someone
// waits, and every desk exited 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "store/pg/pg_store.hpp"
#include "store/pg/pg_transfer.hpp"
#include "store/text_store.hpp"
#include "support/pg_scratch.hpp"
#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

using namespace std::chrono_literals;

constexpr int desk_count = 16;
constexpr int bookings_each = 6;
constexpr auto patience = 60s;

struct shown_booking {
    long long pnr;
    int seat;
    char status;
    bool operator<(const shown_booking& o) const { return pnr < o.pnr; }
    bool operator==(const shown_booking&) const = default;
};

struct desk_run {
    std::string user;
    int booked = 0;
    int cancelled = 0;
    int exit_status = -1;
    std::string failure;
    std::set<shown_booking> shown;
};

// The bookings listed by the last "UPCOMING TRAVELS" view of a transcript.
std::set<shown_booking> last_view(const std::string& transcript) {
    const std::size_t at = transcript.rfind("UPCOMING TRAVELS");
    const std::string view = transcript.substr(at == std::string::npos ? 0 : at);
    static const std::regex block(
        R"(PNR         : (\d+)[\s\S]*?Seat no     : (\d+)\r\n\t\t   Status      : (\w))");
    std::set<shown_booking> out;
    for (auto it = std::sregex_iterator(view.begin(), view.end(), block);
         it != std::sregex_iterator(); ++it)
        out.insert({std::stoll((*it)[1]), std::stoi((*it)[2]), (*it)[3] == "C" ? 'c' : 'w'});
    return out;
}

class driver {
  public:
    driver(pty_session& s, desk_run& run) : s_(s), run_(run) {}

    // False (with the failure noted) when the screen did not come.
    bool step(std::string_view wait_for, std::string_view type) {
        if (!s_.expect(wait_for, patience)) {
            const std::string seen = s_.transcript();
            run_.failure = "waiting for: " + std::string(wait_for) + "\n--- last seen:\n" +
                           seen.substr(seen.size() > 600 ? seen.size() - 600 : 0);
            return false;
        }
        s_.send(type);
        return true;
    }

    bool sign_up() {
        return step("Press any to continue", " ") && step("3. Exit", "2") &&
               step("USERNAME : ", run_.user + "\r") && step("PASSWORD : ", "password1\r") &&
               step("CONFIRM USERNAME & PASSWORD?", "y") && step("SIGNING UP", "");
    }

    // Hinigaran to Zaraga on train 12684, 2nd AC; joins the waiting list when it is full.
    // in_the_middle runs as soon as the compartment is chosen.
    bool book(const std::function<void()>& in_the_middle = {}) {
        if (!(step("5. Logout", "1") && step("3. Back to Menu", "1") && step("CHOICE : ", "4\r") &&
              step("Choose Destination.", "") && step("CHOICE : ", "30\r") &&
              step("CHOOSE WHICH TRAIN TO BOOK.", "1") &&
              step("PRESS Y TO CONFIRM BOOKING.", "y") && step("4. 2nd NON AC", "2")))
            return false;
        if (in_the_middle) in_the_middle();
        for (auto until = std::chrono::steady_clock::now() + patience;
             std::chrono::steady_clock::now() < until;) {
            if (s_.expect("SUCCESSFULLY BOOKED.", 20ms)) return ++run_.booked, true;
            if (s_.expect("REMAIN IN WAITLIST. ", 20ms)) s_.send("n");
        }
        run_.failure = "no outcome of a booking";
        return false;
    }

    bool cancel_first() {
        if (!(step("5. Logout", "2") && step("CANCELLED : ", "1\r") &&
              step("PRESS Y TO CONFIRM.", "y") && step("SUCCESSFULLY CANCELLED BOOKING.", "")))
            return false;
        ++run_.cancelled;
        return true;
    }

    bool view_and_leave() {
        if (!(step("5. Logout", "3") && step("PRESS ANY KEY TO RETURN.", " "))) return false;
        run_.shown = last_view(s_.transcript());
        return step("5. Logout", "5") && step("Press any to continue", " ") &&
               step("3. Exit", "3") && step("THANK YOU FOR", "");
    }

  private:
    pty_session& s_;
    desk_run& run_;
};

// A child forked while another session is being made would hold that session's descriptors
// until it execs, so sessions are made one at a time.
std::unique_ptr<pty_session> start_desk(std::mutex& forking, const std::string& conninfo,
                                        const std::string& dir) {
    const std::lock_guard<std::mutex> one_at_a_time(forking);
    return std::make_unique<pty_session>(
        std::vector<std::string>{RAILWAY_DESK, "--database", conninfo}, dir);
}

struct latches {
    // Every desk has made its bookings; the views come after, so they show the final state.
    std::latch done{desk_count};
    // The desks that are never stopped have made theirs.
    std::latch others_done{desk_count - 1};
};

void run_desk(const std::string& conninfo, const std::string& dir, int i, latches& l,
              std::mutex& forking, desk_run& run) {
    run.user = "desk" + std::to_string(100 + i) + "user";
    const auto session = start_desk(forking, conninfo, dir);
    pty_session& s = *session;
    driver d(s, run);
    // Desk 0 is stopped just after it chose the compartment of its third booking, whatever it
    // was doing with the database then, and goes on once the others are through.
    const auto stopped = [&] {
        std::this_thread::sleep_for(std::chrono::microseconds(500 * (run.booked % 3)));
        s.kill(SIGSTOP);
        l.others_done.wait();
        s.kill(SIGCONT);
    };
    bool ok = d.sign_up();
    for (int k = 0; ok && k < bookings_each; ++k) {
        ok = i == 0 && k == 2 ? d.book(stopped) : d.book();
        // A quarter of the desks give back their first booking halfway.
        if (ok && i % 4 == 1 && k == bookings_each / 2) ok = d.cancel_first();
    }
    if (i != 0) l.others_done.count_down();
    l.done.arrive_and_wait();
    if (ok) ok = d.view_and_leave();
    run.exit_status = ok ? s.wait_exit(patience) : -2;
}

TEST(pg_desks, sixteen_desks_share_one_compartment_safely) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    // The tables made beforehand, so that no desk starts with the note that waits for a key.
    {
        pg_store first(db.conninfo());
        ASSERT_EQ(first.open().notes.size(), 1u);
    }
    temp_dir work;
    std::vector<desk_run> runs(desk_count);
    latches l;
    std::mutex forking;
    {
        std::vector<std::jthread> desks;
        for (int i = 0; i < desk_count; ++i)
            desks.emplace_back(run_desk, db.conninfo(), work.str(), i, std::ref(l),
                               std::ref(forking), std::ref(runs[i]));
    }

    int booked = 0;
    int cancelled = 0;
    std::set<shown_booking> shown;
    for (const desk_run& r : runs) {
        EXPECT_EQ(r.failure, "") << r.user;
        EXPECT_EQ(r.exit_status, 0) << r.user;
        booked += r.booked;
        cancelled += r.cancelled;
        shown.insert(r.shown.begin(), r.shown.end());
    }
    EXPECT_EQ(booked, desk_count * bookings_each);
    EXPECT_GT(booked - cancelled, 60 + desk_count);

    // What the database holds is what the desks were told, booking for booking.
    const pg::rows all = db.sql("SELECT pnr, seat, status, user_name FROM bookings ORDER BY pnr");
    std::set<shown_booking> stored;
    std::map<std::string, int> per_user;
    for (int i = 0; i < all.count(); ++i) {
        stored.insert(
            {*all.integer(i, 0), static_cast<int>(*all.integer(i, 1)), all.text(i, 2)[0]});
        ++per_user[std::string(all.text(i, 3))];
    }
    EXPECT_EQ(all.count(), booked - cancelled);
    EXPECT_EQ(stored.size(), static_cast<std::size_t>(all.count())) << "every PNR unique";
    EXPECT_TRUE(stored == shown) << "every booking one a desk showed";
    for (const desk_run& r : runs) EXPECT_EQ(per_user[r.user], r.booked - r.cancelled) << r.user;
    const pg::rows seats = db.sql(
        "SELECT count(*), count(DISTINCT seat), min(seat), max(seat) FROM bookings"
        " WHERE status = 'c'");
    EXPECT_EQ(seats.integer(0, 0), 60);
    EXPECT_EQ(seats.integer(0, 1), 60) << "no seat held twice";
    EXPECT_EQ(seats.integer(0, 2), 1);
    EXPECT_EQ(seats.integer(0, 3), 60);

    pg_store check(db.conninfo());
    ASSERT_NE(check.open().outcome, open_outcome::refused);
    EXPECT_EQ(check.check_invariants(), std::vector<std::string>{});
    // Written out, the waiting list is in PNR order and a desk on the files repairs nothing.
    posix_file_system files;
    const std::string out = work.str() + "/exported";
    ASSERT_TRUE(pg::export_directory(db.conninfo(), files, out, {}).ok);
    const auto t5 = parse_train_state(read_text(out + "/trains/t5.txt"));
    ASSERT_TRUE(t5);
    EXPECT_EQ(t5->state.seats(compartment::ac2), 60);
    EXPECT_EQ(t5->state.nw(), booked - cancelled - 60);
    EXPECT_TRUE(std::is_sorted(t5->state.wt.begin(), t5->state.wt.end(),
                               [](const waitlist& a, const waitlist& b) { return a.PNR < b.PNR; }));
    text_store text(files, out);
    EXPECT_EQ(text.open().notes, std::vector<std::string>{});
    EXPECT_EQ(text.check_invariants(), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(work.path() / "railway dbs"))
        << "a desk on a database writes no files";
}

}  // namespace
}  // namespace railway::testing
