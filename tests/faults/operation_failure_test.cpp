// Every file-system call of an operation made to fail in turn, once and from then on: the
// operation either completes or reports failure, and the files and the memory keep agreeing.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <functional>
#include <map>

#include "reservations/booking.hpp"
#include "store/ledger.hpp"
#include "support/desk_fixture.hpp"

namespace railway::testing {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> accounts_on_disk(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".txt")
            files[e.path().filename()] = read_text(e.path());
    return files;
}

// Memory agrees with the account files, which are the record, and with every train file
// that was written.
void expect_agreement(data_store& store, const std::string& dir, const std::string& context) {
    const ledger l = scan_accounts(store.files(), dir);
    for (int i = 0; i < train_count; ++i) {
        const train_state& t = store.state.trains[i];
        for (int cmpt = 1; cmpt <= compartment_count; ++cmpt)
            EXPECT_EQ(*t.seats(cmpt), l.confirmed[i][cmpt - 1]) << context << " train " << i;
        std::vector<waitlist> expected;
        for (const waiting_booking& w : l.waiting[i]) expected.push_back({w.user, w.PNR});
        EXPECT_EQ(t.wt, expected) << context << " train " << i;
        for (int cmpt = 1; cmpt <= compartment_count; ++cmpt)
            for (int seat = 1; seat <= compartment_seats; ++seat)
                EXPECT_EQ(store.state.held.holders(i, cmpt, seat), l.held.holders(i, cmpt, seat))
                    << context;
    }
    EXPECT_GT(store.state.cPNR, l.highest_pnr) << context;
    EXPECT_EQ(read_text(dir + "/trains/PNRdata.txt"), std::to_string(store.state.cPNR)) << context;
}

class operation_failures : public desk_fixture {
  protected:
    // Alice holds a confirmed seat on 12674 1st AC; Bobby waits for it; Carol has nothing.
    void prepare() {
        for (const char* user : {"alice1", "bobby22", "carol333"}) add_account(user);
        ASSERT_EQ(book(*store, "alice1", {2, 9, 0}, 1).outcome, write_outcome::done);
        store->state.trains[0].noac1 = compartment_seats;  // full, so Bobby waits
        ASSERT_EQ(book(*store, "bobby22", {2, 9, 0}, 1).outcome, write_outcome::done);
        store->state.trains[0].noac1 = 1;
        ASSERT_TRUE(store->save_train(0));
    }
};

struct operation {
    const char* name;
    std::function<write_outcome(data_store&)> run;
};

const operation operations[] = {
    {"book_confirmed",
     [](data_store& s) {
         return book(s, "carol333", {3, 29, 5}, 3).outcome;
     }},
    {"book_waiting",
     [](data_store& s) {
         s.state.trains[5].nnac1 = compartment_seats;
         const write_outcome o = book(s, "carol333", {3, 29, 5}, 3).outcome;
         s.state.trains[5].nnac1 = 0;  // the fixture's full compartment was never on disk
         return o;
     }},
    {"cancel_with_promotion", [](data_store& s) { return cancel(s, "alice1", 1).outcome; }},
    {"cancel_waiting", [](data_store& s) { return cancel(s, "bobby22", 1).outcome; }},
};

TEST_F(operation_failures, each_call_failing_once_or_from_then_on) {
    const fs_call calls[] = {fs_call::open,  fs_call::read,  fs_call::write,
                             fs_call::fsync, fs_call::close, fs_call::rename};
    int runs = 0;
    for (const operation& op : operations) {
        for (const fs_call call : calls) {
            for (const bool persistent : {false, true}) {
                for (int nth = 1;; ++nth) {
                    const std::string context =
                        std::string(op.name) + " call " + std::to_string(static_cast<int>(call)) +
                        " n " + std::to_string(nth) + (persistent ? " always" : " once");
                    fs::remove_all(data_dir());
                    (void)restart();
                    prepare();
                    const auto before = accounts_on_disk(data_dir());
                    fs.fail_nth(call, anywhere(), nth, nth % 2 ? ENOSPC : EIO, persistent);
                    // The operation's own copy of the state, so "failed" can be checked as
                    // "unchanged".
                    const auto trains_before = store->state.trains;
                    const write_outcome outcome = op.run(*store);
                    const bool struck = fs.struck();
                    fs.heal();
                    ++runs;
                    if (outcome == write_outcome::failed) {
                        EXPECT_TRUE(struck) << context;
                        EXPECT_EQ(accounts_on_disk(data_dir()), before) << context;
                        EXPECT_EQ(store->state.trains, trains_before) << context;
                    }
                    expect_agreement(*store, data_dir(), context);
                    // A start after it finds nothing to lose: the next booking has a new PNR.
                    (void)restart();
                    expect_agreement(*store, data_dir(), context + " restarted");
                    if (!struck) break;
                }
            }
        }
    }
    EXPECT_GT(runs, 100);
}

// A real file system that fills up: bookings fail with a message and nothing half-written.
TEST(full_disk, bookings_fail_whole_on_a_tiny_tmpfs) {
    temp_dir dir;
    const std::string mnt = dir.str() + "/mnt";
    fs::create_directory(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=96k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    {
        posix_file_system pfs;
        data_store store(pfs, mnt + "/railway dbs");
        (void)store.open();
        int made = 0, failed = 0;
        for (int i = 0; i < 40 && failed < 5; ++i) {
            const std::string user = "user" + std::to_string(1000 + i);
            if (store.create_account(user, "$tok") != create_result::created) {
                ++failed;
                continue;
            }
            ++made;
            for (int b = 0; b < 200; ++b) {
                const auto before = accounts_on_disk(mnt + "/railway dbs");
                const booking r = book(store, user, {2, 9, b % train_count}, 1 + b % 4);
                if (r.outcome == write_outcome::failed) {
                    ++failed;
                    EXPECT_EQ(accounts_on_disk(mnt + "/railway dbs"), before);
                    break;
                }
            }
            expect_agreement(store, mnt + "/railway dbs", user);
        }
        EXPECT_GT(made, 0);
        EXPECT_GT(failed, 0) << "the disk never filled";
        data_store again(pfs, mnt + "/railway dbs");
    }
    ::umount(mnt.c_str());
}

}  // namespace
}  // namespace railway::testing
