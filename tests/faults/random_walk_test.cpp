// A long random walk over every screen, with random but fitting keys and lines. Whenever the
// desk waits for input, the files on disk must say what memory says: every file readable,
// the counter and the train files as the desk would write them, and the account files (the
// record of every booking) agreeing with the counters, the waiting lists and the PNR counter.
// Each Exit on the way is followed by a fresh start, which must find nothing to repair.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/verifier.hpp"
#include "catalogue/catalogue.hpp"
#include "desk.hpp"
#include "driver.hpp"
#include "reservations/booking.hpp"
#include "store/file_ops.hpp"
#include "store/ledger.hpp"
#include "store/user_name.hpp"
#include "support/forwarding_file_system.hpp"
#include "support/random_console.hpp"
#include "support/temp_dir.hpp"

namespace railway::testing {
namespace {

constexpr long walk_steps = 20000;
// Reading every file at every step is too slow. Memory is compared at every step; the state
// files and the record of the account files whenever memory changed and at least this often,
constexpr int full_check_every = 100;
// and each booking of each account at least this often.
constexpr int booking_check_every = 500;
constexpr brand walk_brand{"TARVENO", "\n\t\t\t3. Exit\t\t "};
// Books seats the walk cannot cancel, so that compartments fill and people wait.
constexpr std::string_view filler = "filler00";
constexpr std::string_view filler_password = "password1";

int fault_scale() {
    const char* s = std::getenv("RAILWAY_FAULT_SCALE");
    const int n = s ? std::atoi(s) : 1;
    return n > 1 ? n : 1;
}

walk_habits habits(int favourite_train, int favourite_cmpt) {
    return {{"alice1", "bobby22", "carol333"},
            {"password1", "tr41nsp0tt"},
            std::string(filler),
            favourite_train,
            favourite_cmpt};
}

// The compartment the walk likes best, and that the filler nearly fills: chosen by the seed.
int favourite_train(std::uint32_t seed) {
    return static_cast<int>(seed % train_count);
}
int favourite_cmpt(std::uint32_t seed) {
    return static_cast<int>(1 + seed / train_count % compartment_count);
}

// --- What the files say against what memory holds -----------------------------------------

void check_pnr_file(data_store& store, std::ostream& out) {
    const auto text = read_file(store.files(), store.root() + "/trains/PNRdata.txt");
    if (!text || !parse_pnr(*text))
        out << "PNR file unreadable\n";
    else if (*text != format_pnr(store.state.cPNR))
        out << "PNR file " << *text << " but cPNR " << store.state.cPNR << "\n";
}

void check_train_files(data_store& store, std::ostream& out) {
    for (int i = 0; i < train_count; ++i) {
        const auto text = read_file(store.files(), store.root() + "/trains/" + train_file_name(i));
        const auto parsed = text ? parse_train_state(*text) : std::nullopt;
        if (!parsed || parsed->damaged)
            out << train_file_name(i) << " unreadable or damaged\n";
        else if (*text != format_train_state(store.state.trains[i]))
            out << train_file_name(i) << " holds\n"
                << *text << "but memory\n"
                << format_train_state(store.state.trains[i]);
    }
}

void check_seats(const seat_map& memory, const seat_map& disk, int train, int cmpt,
                 std::ostream& out) {
    for (int seat = 1; seat <= compartment_seats; ++seat)
        if (memory.holders(train, cmpt, seat) != disk.holders(train, cmpt, seat))
            out << "train " << train << " compartment " << cmpt << " seat " << seat
                << " held in memory and on disk differently\n";
}

// With seats, also which seats memory takes as held.
void check_ledger(data_store& store, bool seats, std::ostream& out) {
    const ledger l = scan_accounts(store.files(), store.root());
    const railway_state& s = store.state;
    for (int i = 0; i < train_count; ++i) {
        for (int cmpt = 1; cmpt <= compartment_count; ++cmpt) {
            if (*s.trains[i].seats(cmpt) != l.confirmed[i][cmpt - 1])
                out << "train " << i << " compartment " << cmpt << " counter "
                    << *s.trains[i].seats(cmpt) << " but " << l.confirmed[i][cmpt - 1]
                    << " confirmed bookings\n";
            if (seats) check_seats(s.held, l.held, i, cmpt, out);
        }
        std::vector<waitlist> waiting;
        for (const waiting_booking& w : l.waiting[i]) waiting.push_back({w.user, w.PNR, w.cmpt});
        if (waiting != s.trains[i].wt)
            out << "train " << i << " waiting list differs from the waiting bookings\n";
        // A compartment remembered wrongly would pass the passenger over at a promotion.
        for (std::size_t k = 0; k < waiting.size() && k < s.trains[i].wt.size(); ++k)
            if (s.trains[i].wt[k].cmpt != 0 && s.trains[i].wt[k].cmpt != waiting[k].cmpt)
                out << "train " << i << " entry " << k << " remembers the wrong compartment\n";
    }
    if (l.highest_pnr >= s.cPNR)
        out << "PNR " << l.highest_pnr << " in use, cPNR " << s.cPNR << "\n";
    for (const std::string& seat : l.double_seats) out << "seat held twice: " << seat << "\n";
}

// Every booking of every account file is one the desk could have made, and every account
// file reads to its end.
void check_account_files(data_store& store, std::ostream& out) {
    const auto names = store.files().list(store.root());
    if (!names) {
        out << "data directory unreadable\n";
        return;
    }
    for (const std::string& name : *names) {
        if (!name.ends_with(".txt")) continue;
        const std::string user = name.substr(0, name.size() - 4);
        if (!valid_user_name(user)) continue;
        const auto a = store.read_account(user);
        if (!a || a->token.empty() || !a->unreadable.empty()) {
            out << name << " damaged\n";
            continue;
        }
        for (const passenger& p : a->bookings) {
            const bool confirmed = p.status == status_confirmed;
            const bool sound = train_index(p.train_no) && p.cmpt >= 1 &&
                               p.cmpt <= compartment_count &&
                               (confirmed ? p.seatno >= 1 && p.seatno <= compartment_seats
                                          : p.status == status_waiting && p.seatno == 0);
            if (!sound) out << name << " holds an impossible booking" << booking_line(p) << "\n";
        }
    }
}

// --- The walk -------------------------------------------------------------------------------

// The real file system without its flushes to the disk: this walk is about agreement, not
// about durability, and thousands of flushes would make it slow.
class unsynced_file_system final : public forwarding_file_system {
  public:
    using forwarding_file_system::forwarding_file_system;
    int fsync(int /*fd*/) override { return 0; }
};

struct memory_snapshot {
    std::array<train_state, train_count> trains;
    long long cPNR;
    bool operator==(const memory_snapshot&) const = default;
};

memory_snapshot snapshot(const data_store& store) {
    return {store.state.trains, store.state.cPNR};
}

struct walk_outcome {
    long steps = 0;
    // Runs of the screen machine; each one after the first follows an Exit and a fresh start.
    int runs = 0;
    int promotions = 0;
    std::array<int, walk_titles.size()> seen{};
};

class random_walk {
  public:
    random_walk(std::uint32_t seed, long steps)
        : seed_(seed),
          steps_(steps),
          con_(seed, steps, habits(favourite_train(seed), favourite_cmpt(seed)),
               [this] { after_step(); }) {}

    walk_outcome run();

  private:
    [[nodiscard]] std::string data_dir() const { return dir_.str() + "/railway dbs"; }
    void open_fresh();
    void prefill(int train, int cmpt, int seats);
    [[nodiscard]] bool reopen();
    void after_step();
    void count_promotions(const memory_snapshot& before);
    [[nodiscard]] bool check(bool every_booking);
    [[nodiscard]] bool report(const std::string& problems);

    std::uint32_t seed_;
    long steps_;
    temp_dir dir_;
    posix_file_system disk_;
    unsynced_file_system fs_{disk_};
    std::unique_ptr<data_store> store_;
    random_console con_;
    memory_snapshot last_checked_{};
    int since_check_ = 0;
    int since_booking_check_ = 0;
    int promotions_ = 0;
    bool failed_ = false;
};

void random_walk::open_fresh() {
    store_ = std::make_unique<data_store>(fs_, data_dir());
    ASSERT_EQ(store_->open().outcome, open_outcome::first_run);
    const auto token = make_verifier(filler_password, least_cost());
    ASSERT_TRUE(token);
    ASSERT_EQ(store_->create_account(filler, *token), create_result::created);
}

// Seats taken by the filler through the desk's own booking, as if booked at the screens.
void random_walk::prefill(int train, int cmpt, int seats) {
    const choice c{trains[train].frto[0], trains[train].frto[1], train};
    for (int k = 0; k < seats; ++k)
        ASSERT_EQ(book(*store_, filler, c, cmpt).outcome, write_outcome::done);
}

// A new start on the same directory after an Exit finds the state it left, whole.
bool random_walk::reopen() {
    const railway_state before = store_->state;
    store_.reset();
    store_ = std::make_unique<data_store>(fs_, data_dir());
    const open_report opened = open_desk(*store_);
    std::ostringstream problems;
    if (opened.outcome != open_outcome::later_run) problems << "not taken as a later run\n";
    for (const std::string& n : opened.notes) problems << "repaired at the start: " << n << "\n";
    if (!opened.seats_to_offer.empty()) problems << "a seat was owed at the start\n";
    if (store_->state.trains != before.trains) problems << "the trains came back different\n";
    if (store_->state.cPNR != before.cPNR) problems << "cPNR came back different\n";
    return report(problems.str());
}

// A waiting entry that left its list while its booking became confirmed was promoted.
void random_walk::count_promotions(const memory_snapshot& before) {
    for (int i = 0; i < train_count; ++i) {
        const std::vector<waitlist>& now = store_->state.trains[i].wt;
        for (const waitlist& w : before.trains[i].wt) {
            if (std::find(now.begin(), now.end(), w) != now.end()) continue;
            const auto a = store_->read_account(w.p_user);
            if (!a) continue;
            for (const passenger& p : a->bookings)
                if (p.PNR == w.PNR && p.status == status_confirmed) ++promotions_;
        }
    }
}

void random_walk::after_step() {
    ++since_check_;
    ++since_booking_check_;
    const bool changed = !(last_checked_ == snapshot(*store_));
    if (changed) count_promotions(last_checked_);
    if (!changed && since_check_ < full_check_every) return;
    // The walk stops at the first disagreement, so that one fault gives one report.
    if (!check(since_booking_check_ >= booking_check_every)) throw end_of_input{};
}

// The files against memory; with every_booking also each booking of each account and each
// seat held.
bool random_walk::check(bool every_booking) {
    since_check_ = 0;
    last_checked_ = snapshot(*store_);
    std::ostringstream problems;
    check_pnr_file(*store_, problems);
    check_train_files(*store_, problems);
    check_ledger(*store_, every_booking, problems);
    if (every_booking) {
        since_booking_check_ = 0;
        check_account_files(*store_, problems);
    }
    return report(problems.str());
}

bool random_walk::report(const std::string& problems) {
    if (problems.empty()) return true;
    ADD_FAILURE() << "seed " << seed_ << " after step " << con_.steps_taken() << ":\n" << problems;
    failed_ = true;
    return false;
}

walk_outcome random_walk::run() {
    walk_outcome o;
    open_fresh();
    if (::testing::Test::HasFatalFailure()) return o;
    // The walk's favourite compartment ten seats short of full: the walk fills it, then waits,
    // and its cancelled seats pass to those waiting. Another compartment of the same train two
    // short, so that people wait for two compartments of one train and a freed seat has to
    // go to the right one of them.
    const int train = favourite_train(seed_);
    const int cmpt = favourite_cmpt(seed_);
    prefill(train, cmpt, compartment_seats - 10);
    prefill(train, 1 + cmpt % compartment_count, compartment_seats - 2);
    if (::testing::Test::HasFatalFailure() || !check(true)) return o;
    for (;;) {
        desk d{con_, *store_, least_cost()};
        run_screens(d, walk_brand);
        ++o.runs;
        if (failed_ || !check(true) || con_.steps_taken() == steps_) break;
        if (!reopen() || !check(true)) break;
        con_.restart_screens();
    }
    o.steps = con_.steps_taken();
    o.promotions = promotions_;
    for (std::size_t i = 0; i < walk_titles.size(); ++i) o.seen[i] = con_.seen(walk_titles[i]);
    return o;
}

class random_walks : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(random_walks, keep_files_and_memory_in_agreement_on_every_screen) {
    const int scale = fault_scale();
    for (int k = 0; k < scale; ++k) {
        const std::uint32_t seed = GetParam() + 1000u * static_cast<std::uint32_t>(k);
        const walk_outcome o = random_walk(seed, walk_steps).run();
        ASSERT_EQ(o.steps, walk_steps) << "seed " << seed << " stopped early";
        // A walk that never reached a screen tested nothing there.
        for (std::size_t i = 0; i < walk_titles.size(); ++i)
            EXPECT_GT(o.seen[i], 0) << "seed " << seed << " never showed " << walk_titles[i];
        EXPECT_GT(o.promotions, 0) << "seed " << seed << " promoted nobody";
        EXPECT_GT(o.runs, 1) << "seed " << seed << " never left through Exit";
    }
}

INSTANTIATE_TEST_SUITE_P(seeds, random_walks, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace railway::testing
