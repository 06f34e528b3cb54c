// Every operation, each in a test of its own, with each kind of file-system call it makes on
// each path it touches failing, with each error a disk gives, once and from then on, and with
// each of its writes cut short. An operation either reports done or changes no account; the
// start after it runs with the fault still there and either opens or refuses without
// changing a file; and after the fault has gone the oracle holds a new start to the rules and
// to all the user was told was done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <set>
#include <tuple>

#include "support/oracle.hpp"
#include "support/stopping_file_system.hpp"
#include "sweep_operations.hpp"

namespace railway::testing {
namespace {

constexpr int disk_errors[] = {ENOSPC, EIO, EACCES, EDQUOT, EROFS};

// A fault to set: a call on a path failing with an error, once or from then on; or, with
// short, the path's first write cut short.
struct aim {
    fs_call call;
    std::string path;
    int error = 0;
    bool persistent = false;
    bool short_write = false;
};

std::string describe(const aim& a) {
    if (a.short_write) return "a write to " + a.path + " cut short";
    return std::string(name_of(a.call)) + " on " + a.path + " failing with " +
           std::strerror(a.error) + (a.persistent ? " from then on" : " once");
}

// Each kind of call on each path that the operation makes when nothing fails.
std::set<std::pair<fs_call, std::string>> calls_made(const operation& op, const prepared& base) {
    world w(op, base);
    w.faults.record();
    if (!op.run(w)) throw std::runtime_error("not done without a fault: " + std::string(op.name));
    std::set<std::pair<fs_call, std::string>> made;
    for (const fs_record& r : w.faults.journal()) {
        made.emplace(r.call, r.path);
        if (!r.second.empty()) made.emplace(r.call, r.second);
    }
    return made;
}

void set_fault(faulty_file_system& fs, const aim& a) {
    if (a.short_write)
        fs.short_write(exactly(a.path), ENOSPC);
    else if (a.persistent)
        fs.fail(a.call, exactly(a.path), a.error);
    else
        fs.fail_once(a.call, exactly(a.path), a.error);
}

void run_under(const operation& op, const prepared& base, const aim& a) {
    SCOPED_TRACE(describe(a));
    world w(op, base);
    const account_files before = accounts_of(*w.disk);
    set_fault(w.faults, a);
    if (!op.run(w)) {
        const account_files after = accounts_of(*w.disk);
        for (const auto& [user, text] : after) {
            const auto was = before.find(user);
            EXPECT_TRUE(was != before.end() && was->second == text)
                << "failed, yet the account of " << user << " changed";
        }
        EXPECT_EQ(after.size(), before.size()) << "failed, yet an account came or went";
    }
    w.end_process();
    {
        // A start with the fault still there.
        const file_texts left = store_files(*w.disk);
        w.new_store();
        const open_report again = w.desk->open();
        if (again.outcome == open_outcome::refused) {
            EXPECT_NE(again.refusal, "");
            EXPECT_EQ(store_files(*w.disk), left) << "a start that refused changed a file";
        }
        w.end_process();
    }
    w.faults.heal();
    expect_sound(*w.disk, sweep_dir, w.told);
}

int failures_so_far() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

class error_sweep : public ::testing::TestWithParam<operation> {};

TEST_P(error_sweep, any_call_failing_on_any_path_loses_nothing) {
    const operation& op = GetParam();
    const auto base = prepare_for(op);
    const auto made = calls_made(op, *base);
    std::set<fs_call> kinds;
    int runs = 0;
    for (const auto& [call, path] : made) {
        kinds.insert(call);
        for (const int error : disk_errors)
            for (const bool persistent : {false, true}) {
                run_under(op, *base, {call, path, error, persistent});
                ++runs;
            }
        if (call == fs_call::write) {
            run_under(op, *base, {call, path, 0, false, true});
            ++runs;
        }
        // Every aim that fails is named, up to a point where more would only bury the first.
        if (failures_so_far() > 60) break;
    }
    EXPECT_GT(runs, 0);
    RecordProperty("call_kinds", static_cast<int>(kinds.size()));
    RecordProperty("aims", static_cast<int>(made.size()));
    RecordProperty("runs", runs);
    std::cout << "error sweep, " << op.name << ": " << kinds.size() << " kinds of call on "
              << made.size() << " (call, path) pairs x " << std::size(disk_errors)
              << " errors x once or from then on, and short writes: " << runs
              << " runs, each checked by the oracle\n";
}

// A disk that fills up at one rename or link, the steps that make a file's new content count,
// and a stop at each mutating call, with or without a power loss: the error and the stop
// together still lose nothing.
TEST_P(error_sweep, a_full_disk_then_a_stop_at_any_call_loses_nothing) {
    const operation& op = GetParam();
    const auto base = prepare_for(op);
    int aims = 0;
    long runs = 0;
    for (const auto& [call, path] : calls_made(op, *base)) {
        if (call != fs_call::rename && call != fs_call::link) continue;
        ++aims;
        for (long n = 1;; ++n) {
            bool finished = false;
            for (const bool power_loss : {false, true}) {
                SCOPED_TRACE(::testing::Message() << name_of(call) << " on " << path
                                                  << " full, then a stop after mutating call " << n
                                                  << (power_loss ? ", then the power failed" : ""));
                world w(op, *base);
                w.faults.fail(call, exactly(path), ENOSPC);
                w.process.stop_after(n);
                try {
                    (void)op.run(w);
                    finished = true;
                } catch (const killed&) {
                }
                w.end_process();
                if (power_loss) w.disk->power_loss();
                w.faults.heal();
                expect_sound(*w.disk, sweep_dir, w.told);
                ++runs;
                if (::testing::Test::HasFailure()) return;
            }
            if (finished) break;
        }
    }
    RecordProperty("commits_full", aims);
    RecordProperty("runs", static_cast<int>(runs));
    std::cout << "full disk then a stop, " << op.name << ": " << aims
              << " renames or links failing with ENOSPC x every kill point, with and without a "
                 "power loss: "
              << runs << " runs, each checked by the oracle\n";
}

// What the sweep of the sign-up finds, on its own: the new name is linked, then the flush of
// the directory fails, and the user is told that no account was made while it stays. The
// directory is flushed through the descriptor the desk holds it by, so only the flush can fail.
TEST(sign_up, told_it_failed_leaves_no_account) {
    const operation& sign_up =
        *std::ranges::find(sweep_operations(), "a sign-up", &operation::name);
    const auto base = prepare_for(sign_up);
    for (const fs_call call : {fs_call::fsync}) {
        SCOPED_TRACE(name_of(call));
        world w(sign_up, *base);
        w.faults.fail_once(call, exactly(sweep_dir), EIO);
        ASSERT_FALSE(sign_up.run(w)) << "the fault missed";
        EXPECT_FALSE(accounts_of(*w.disk).contains("dave4444"));
    }
}

INSTANTIATE_TEST_SUITE_P(operations, error_sweep, ::testing::ValuesIn(sweep_operations()),
                         [](const auto& info) { return test_name_of(info.param); });

}  // namespace
}  // namespace railway::testing
