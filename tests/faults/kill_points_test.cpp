// Every operation that writes, each in a test of its own, is stopped at each of its mutating
// file-system calls in turn, once as a killed process (what was written stays) and once
// followed by a power loss (only what was made durable stays). After each run the oracle
// holds a new start to the rules and to all the user was told was done; that start must find
// each account as it was or as the operation leaves it, and the start after it must find
// nothing left to repair, and the desk must go on from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <optional>
#include <set>
#include <tuple>

#include "catalogue/catalogue.hpp"
#include "store/account_format.hpp"
#include "support/oracle.hpp"
#include "sweep_operations.hpp"

namespace railway::testing {
namespace {

// Signs up and books after every restart, to show that the desk goes on from there.
constexpr std::string_view probe_user = "probe777";

// The operation run without a stop: the files before and after it.
struct reference {
    account_files before;
    account_files after;
    file_texts files_before;
    file_texts files_after;
};

reference reference_run(const operation& op, const prepared& base) {
    world w(op, base);
    reference r;
    r.before = accounts_of(*w.disk);
    r.files_before = store_files(*w.disk);
    if (!op.run(w)) throw std::runtime_error("not done without a stop: " + std::string(op.name));
    r.after = accounts_of(*w.disk);
    r.files_after = store_files(*w.disk);
    return r;
}

std::optional<std::string> text_of(const account_files& accounts, const std::string& user) {
    const auto it = accounts.find(user);
    return it == accounts.end() ? std::nullopt : std::optional(it->second);
}

std::set<std::string> users_of(std::initializer_list<const account_files*> sets) {
    std::set<std::string> users;
    for (const account_files* accounts : sets)
        for (const auto& entry : *accounts) users.insert(entry.first);
    return users;
}

// Account by account, so that a failure names the one that differs.
void expect_same_accounts(const account_files& actual, const account_files& expected) {
    for (const std::string& user : users_of({&actual, &expected}))
        EXPECT_EQ(text_of(actual, user), text_of(expected, user)) << user;
}

// Nothing impossible in the account files, and the files a start leaves say what they say.
void expect_whole(const account_files& accounts, const mem_file_system& fs) {
    const file_texts files = store_files(fs);
    const auto file = [&](const std::string& name) {
        const auto it = files.find(name);
        return it == files.end() ? std::string() : it->second;
    };
    const long long counter = parse_pnr(file("trains/PNRdata.txt")).value_or(0);
    std::set<long long> pnrs;
    std::set<std::tuple<int, int, int>> seats;
    std::array<train_state, train_count> derived{};
    for (const auto& [user, text] : accounts) {
        const account a = parse_account(text);
        EXPECT_TRUE(a.unreadable.empty()) << user;
        for (const passenger& p : a.bookings) {
            EXPECT_TRUE(pnrs.insert(p.PNR).second) << "PNR " << p.PNR << " given twice";
            EXPECT_LT(p.PNR, counter) << user;
            const auto train = p.train.id();
            const auto cmpt = p.cmpt.id();
            ASSERT_TRUE(train && cmpt) << user;
            train_state& t = derived[static_cast<std::size_t>(index_of(*train))];
            if (p.status == status_confirmed) {
                EXPECT_TRUE(p.seatno >= 1 && p.seatno <= compartment_seats) << user;
                EXPECT_TRUE(seats.emplace(index_of(*train), code_of(*cmpt), p.seatno).second)
                    << "seat held twice: " << train_of(*train).train_no << ' ' << code_of(*cmpt)
                    << ' ' << p.seatno;
                ++t.seats(*cmpt);
            } else {
                EXPECT_EQ(p.status, status_waiting) << user;
                EXPECT_EQ(p.seatno, 0) << user;
                t.wt.push_back({user, p.PNR});
            }
        }
    }
    for (int i = 0; i < train_count; ++i) {
        std::ranges::sort(derived[i].wt, {}, &waitlist::PNR);
        EXPECT_EQ(file("trains/" + train_file_name(i)), format_train_state(derived[i]))
            << "train " << i;
    }
}

// All or nothing: a stop leaves the accounts as they were or, once the next start has
// finished a promotion cut short, as the operation leaves them. Passengers who had an account
// still have it, with their own token.
void expect_before_or_after(const account_files& now, const reference& ref) {
    const auto all_as = [&](const account_files& wanted) {
        for (const std::string& user : users_of({&now, &wanted}))
            if (text_of(now, user) != text_of(wanted, user)) return false;
        return true;
    };
    EXPECT_TRUE(all_as(ref.before) || all_as(ref.after));
    for (const auto& entry : ref.before) {
        const auto text = text_of(now, entry.first);
        EXPECT_TRUE(text && parse_account(*text).token == token_of(entry.first)) << entry.first;
    }
}

long long highest_pnr(const account_files& accounts) {
    long long highest = 0;
    for (const auto& entry : accounts)
        for (const passenger& p : parse_account(entry.second).bookings)
            highest = std::max(highest, p.PNR);
    return highest;
}

// The desk goes on: a sign-up and a booking touch no other account, and the booking gets a
// PNR above every one in use and every one the user was ever given, cancelled or not; Exit
// then leaves the files whole.
void expect_the_desk_goes_on(mem_file_system& fs, reservation_store& desk, account_files before,
                             const told_done& told) {
    const std::string probe(probe_user);
    EXPECT_NE(desk.create_account(probe, token_of(probe)), create_result::failed);
    const booking_result b = desk.book(on(probe, 7, compartment::nonac2));
    ASSERT_EQ(b.status, op_status::done);
    EXPECT_GT(b.p.PNR, highest_pnr(before));
    EXPECT_GT(b.p.PNR, told.highest_pnr());
    EXPECT_EQ(desk.check_invariants(), std::vector<std::string>{});
    EXPECT_TRUE(desk.save_at_exit());
    account_files after = accounts_of(fs);
    expect_whole(after, fs);
    after.erase(probe);
    before.erase(probe);
    expect_same_accounts(after, before);
}

// A new start on what the stop left, and the start after it. A finished operation leaves
// nothing to repair but the train files that follow at Exit.
void expect_whole_after_restart(mem_file_system& fs, const reference& ref, bool completed,
                                const told_done& told) {
    account_files now;
    {
        text_store desk(fs, sweep_dir);
        const open_report first = desk.open();
        if (completed) {
            EXPECT_EQ(first.outcome, open_outcome::later_run);
            for (const std::string& note : first.notes)
                EXPECT_TRUE(note.starts_with("Repaired train "))
                    << "after a finished operation: " << note;
        }
        now = accounts_of(fs);
        expect_whole(now, fs);
    }
    if (completed)
        expect_same_accounts(now, ref.after);
    else
        expect_before_or_after(now, ref);

    text_store again(fs, sweep_dir);
    const open_report second = again.open();
    EXPECT_EQ(second.outcome, open_outcome::later_run);
    EXPECT_EQ(second.notes, std::vector<std::string>{}) << "the start after the repair";
    expect_the_desk_goes_on(fs, again, now, told);
}

// False when the stop struck first.
bool run_until_stopped(const operation& op, world& w) {
    try {
        EXPECT_TRUE(op.run(w)) << "not reported done";
        return true;
    } catch (const killed&) {
        return false;
    }
}

class kill_sweep : public ::testing::TestWithParam<operation> {};

TEST_P(kill_sweep, a_stop_or_a_power_loss_at_any_call_loses_nothing) {
    const operation& op = GetParam();
    const auto base = prepare_for(op);
    const reference ref = reference_run(op, *base);
    // A sweep that never left the old files, or never the new ones, missed the writes.
    bool stopped_before = false;
    bool stopped_after = false;
    long kill_points = 0;
    long power_loss_points = 0;
    for (long n = 1;; ++n) {
        bool completed = false;
        for (const bool power_loss : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "a stop after mutating call " << n
                                              << (power_loss ? ", then the power failed" : ""));
            world w(op, *base);
            w.process.stop_after(n);
            completed = run_until_stopped(op, w);
            w.end_process();
            if (power_loss) w.disk->power_loss();
            if (!completed) ++(power_loss ? power_loss_points : kill_points);
            const file_texts left = store_files(*w.disk);
            stopped_before |= !completed && left == ref.files_before;
            stopped_after |= !completed && left == ref.files_after;
            expect_sound(*w.disk, sweep_dir, w.told);
            expect_whole_after_restart(*w.disk, ref, completed, w.told);
            if (::testing::Test::HasFailure()) return;
        }
        if (completed) break;
    }
    EXPECT_TRUE(stopped_before);
    EXPECT_TRUE(stopped_after);
    RecordProperty("kill_points", static_cast<int>(kill_points));
    RecordProperty("power_loss_points", static_cast<int>(power_loss_points));
    std::cout << "kill sweep, " << op.name << ": " << kill_points << " kill points, "
              << power_loss_points << " power-loss points, each checked by the oracle\n";
}

INSTANTIATE_TEST_SUITE_P(operations, kill_sweep, ::testing::ValuesIn(sweep_operations()),
                         [](const auto& info) { return test_name_of(info.param); });

}  // namespace
}  // namespace railway::testing
