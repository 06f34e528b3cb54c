// A long random walk over every screen, with random but fitting keys and lines. Whenever the
// desk waits for input after a step that changed the files or told the user something (and at
// least every so often), the running store must keep every rule of its checker, and the oracle
// holds a new start on a copy of the directory to those rules and to all the user was told was
// done. Each Exit on the way is followed by a fresh start, which must find nothing to repair.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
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
#include "store/file_ops.hpp"
#include "store/text_store.hpp"
#include "store/user_name.hpp"
#include "support/forwarding_file_system.hpp"
#include "support/oracle.hpp"
#include "support/random_console.hpp"
#include "support/recording_store.hpp"
#include "support/temp_dir.hpp"

namespace railway::testing {
namespace {

constexpr long walk_steps = 20000;
// Reading every account at every step is too slow: the state files are compared at every
// step, the whole record whenever they changed and at least this often.
constexpr int full_check_every = 100;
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

// --- The walk -------------------------------------------------------------------------------

// The real file system without its flushes to the disk: this walk is about agreement, not
// about durability, and thousands of flushes would make it slow.
class unsynced_file_system final : public forwarding_file_system {
  public:
    using forwarding_file_system::forwarding_file_system;
    io_result<void> fsync(int /*fd*/) override { return {}; }
};

// The thirteen state files as they stand: what changes with every operation.
std::string state_files(file_system& fs, const std::string& root) {
    std::string all;
    const unique_file held(fs, fs.open_root(root));
    const auto add = [&](const std::string& below) {
        const auto text = read_file(fs, {held.get(), root}, below);
        all += text ? *text : std::string("(unreadable)");
        all += '\0';
    };
    add(data_dir_layout::pnr_below());
    for (int i = 0; i < train_count; ++i) add(data_dir_layout::train_below(i));
    return all;
}

struct walk_outcome {
    long steps = 0;
    // Runs of the screen machine; each one after the first follows an Exit and a fresh start.
    int runs = 0;
    int promotions = 0;
    // Runs of the oracle, and the bookings and cancellations it held the disk to at the end.
    int checks = 0;
    int told = 0;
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
    void count_promotions();
    [[nodiscard]] bool check();
    [[nodiscard]] bool report(const std::string& problems);

    std::uint32_t seed_;
    long steps_;
    temp_dir dir_;
    posix_file_system disk_;
    unsynced_file_system fs_{disk_};
    std::unique_ptr<text_store> store_;
    told_done told_;
    // What the screens work with: the store, noting what they will tell the user.
    std::unique_ptr<recording_store> desk_store_;
    long told_checked_ = 0;
    random_console con_;
    std::string last_checked_;
    // The walk's own waiting bookings by PNR, to see them promoted.
    std::vector<long long> waiting_;
    int since_check_ = 0;
    int promotions_ = 0;
    int checks_ = 0;
    bool failed_ = false;
};

void random_walk::open_fresh() {
    store_ = std::make_unique<text_store>(fs_, data_dir());
    desk_store_ = std::make_unique<recording_store>(*store_, told_);
    ASSERT_EQ(store_->open().outcome, open_outcome::first_run);
    const auto token = make_verifier(filler_password, least_cost());
    ASSERT_TRUE(token);
    ASSERT_EQ(store_->create_account(filler, *token), create_result::created);
}

// Seats taken by the filler through the desk's own booking, as if booked at the screens.
void random_walk::prefill(int train, int cmpt, int seats) {
    const railway::train& t = trains[static_cast<std::size_t>(train)];
    const booking_request r{filler, station_id{t.frto[0]}, station_id{t.frto[1]}, train_id{train},
                            *compartment_from_code(cmpt)};
    for (int k = 0; k < seats; ++k) ASSERT_EQ(store_->book(r).status, op_status::done);
}

// A new start on the same directory after an Exit finds the state it left, whole.
bool random_walk::reopen() {
    const std::string before = state_files(fs_, data_dir());
    desk_store_.reset();
    store_.reset();
    store_ = std::make_unique<text_store>(fs_, data_dir());
    desk_store_ = std::make_unique<recording_store>(*store_, told_);
    const open_report opened = store_->open();
    std::ostringstream problems;
    if (opened.outcome != open_outcome::later_run) problems << "not taken as a later run\n";
    for (const std::string& n : opened.notes) problems << "repaired at the start: " << n << "\n";
    if (state_files(fs_, data_dir()) != before) problems << "the state files came back different\n";
    return report(problems.str());
}

// A waiting booking of the walk's passengers that became confirmed was promoted.
void random_walk::count_promotions() {
    std::vector<long long> waiting;
    for (const std::string& user : habits(0, 1).users) {
        const auto bookings = store_->bookings_of(user);
        if (!bookings) continue;
        for (const passenger& p : *bookings) {
            const bool waited =
                std::find(waiting_.begin(), waiting_.end(), p.PNR) != waiting_.end();
            if (waited && p.status == status_confirmed) ++promotions_;
            if (p.status == status_waiting) waiting.push_back(p.PNR);
        }
    }
    waiting_ = std::move(waiting);
}

void random_walk::after_step() {
    ++since_check_;
    const bool changed =
        told_.notes() != told_checked_ || state_files(fs_, data_dir()) != last_checked_;
    if (!changed && since_check_ < full_check_every) return;
    // The walk stops at the first disagreement, so that one fault gives one report.
    if (!check()) throw end_of_input{};
}

bool random_walk::check() {
    since_check_ = 0;
    last_checked_ = state_files(fs_, data_dir());
    told_checked_ = told_.notes();
    ++checks_;
    count_promotions();
    std::ostringstream problems;
    for (const std::string& p : store_->check_invariants()) problems << p << "\n";
    for (const std::string& p : unsound(std::filesystem::path(data_dir()), told_))
        problems << "a new start: " << p << "\n";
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
    if (::testing::Test::HasFatalFailure() || !check()) return o;
    for (;;) {
        desk d{con_, *desk_store_, least_cost()};
        run_screens(d, walk_brand);
        ++o.runs;
        if (failed_ || !check() || con_.steps_taken() == steps_) break;
        if (!reopen() || !check()) break;
        con_.restart_screens();
    }
    o.steps = con_.steps_taken();
    o.promotions = promotions_;
    o.checks = checks_;
    o.told = static_cast<int>(told_.bookings() + told_.cancellations());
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
        EXPECT_GT(o.told, 0) << "seed " << seed << " was never told of a booking";
        RecordProperty("oracle_checks", o.checks);
        std::cout << "random walk, seed " << seed << ": " << o.steps << " steps, " << o.checks
                  << " checks by the oracle, " << o.told
                  << " bookings and cancellations told done at the end\n";
    }
}

INSTANTIATE_TEST_SUITE_P(seeds, random_walks, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace railway::testing
