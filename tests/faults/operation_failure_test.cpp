// Every file-system call of an operation made to fail in turn, once and from then on: the
// operation either completes or reports failure, and what a start then finds keeps every rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "support/desk_fixture.hpp"
#include "support/oracle.hpp"
#include "support/recording_store.hpp"
#include "support/tmpfs_mount.hpp"

namespace railway::testing {
namespace {

namespace fs = std::filesystem;

// Reads only the top level of the directory, so the files under trains/ are left out, and the
// extension leaves out the lock file. Two of these maps compare equal when no account file was
// added, removed or changed, whatever happened to the train files.
std::map<std::string, std::string> accounts_on_disk(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".txt")
            files[e.path().filename()] = read_text(e.path());
    return files;
}

// Takes both stations from the train's own entry, so that the request fits the train.
booking_request on_train(std::string_view user, int train, compartment c) {
    const railway::train& t = trains[static_cast<std::size_t>(train)];
    return {user, station_id{t.frto[0]}, station_id{t.frto[1]}, train_id{train}, c};
}

// False when the bookings cannot be had, the PNR is not among them, or its status is another one.
// A negated call therefore says only that the booking is not held with this status.
bool holds(reservation_store& store, std::string_view user, long long pnr, char status) {
    const auto b = store.bookings_of(user);
    if (!b) return false;
    for (const passenger& p : *b)
        if (p.PNR == pnr) return p.status == status;
    return false;
}

// Each run calls prepare, then one operation under a fault, then expect_sound_after_restart, which
// replaces the store with one freshly opened on the same files.
class operation_failures : public desk_fixture {
  protected:
    // Alice holds seat 1 of 12674's full 1st AC; Bobby waits for it; Carol has nothing.
    void prepare() {
        for (const char* user : {"alice1", "bobby22", "carol333", "probe777"}) add_account(user);
        // The filler leaves a single seat free: Alice's booking takes it, and Bobby's, coming
        // second, has to wait.
        add_seats("filler0", 0, 1, compartment_seats - 1, 2);
        (void)restart();
        // One test makes many runs on the same fixture, so what an earlier run was told must not
        // be held against the new files.
        told = {};
        recording_store recorded(*store, told);
        alice = recorded.book(on_train("alice1", 0, compartment::ac1)).p.PNR;
        bobby = recorded.book(on_train("bobby22", 0, compartment::ac1)).p.PNR;
        ASSERT_TRUE(holds(*store, "bobby22", bobby, status_waiting));
    }

    // What a start finds keeps every rule, and what was reported done stands.
    void expect_sound_after_restart(const std::string& context) {
        SCOPED_TRACE(context);
        // The oracle looks at the files before the restart, which may repair them.
        testing::expect_sound(std::filesystem::path(data_dir()), told);
        (void)restart();
        for (const std::string& p : store->check_invariants())
            ADD_FAILURE() << context << ": " << p;
    }

    long long alice = 0, bobby = 0;
    // What the user was told was done.
    told_done told;
};

// The PNRs are handed in because prepare books afresh for every run.
struct operation {
    const char* name;
    std::function<op_status(reservation_store&, long long alice, long long bobby)> run;
    // What must hold after the restart when the operation reported success.
    std::function<bool(reservation_store&, long long alice, long long bobby)> done;
};

const operation operations[] = {
    {"book_confirmed",
     [](reservation_store& s, long long, long long) {
         return s.book(on_train("carol333", 5, compartment::nonac1)).status;
     },
     [](reservation_store& s, long long, long long) {
         const auto b = s.bookings_of("carol333");
         return b && b->size() == 1 && b->front().status == status_confirmed;
     }},
    {"book_waiting",
     [](reservation_store& s, long long, long long) {
         return s.book(on_train("carol333", 0, compartment::ac1)).status;
     },
     [](reservation_store& s, long long, long long) {
         const auto b = s.bookings_of("carol333");
         return b && b->size() == 1 && b->front().status == status_waiting;
     }},
    {"cancel_with_promotion",
     [](reservation_store& s, long long alice, long long) {
         // Frees the seat Bobby waits for, so one operation has to change two accounts.
         return s.cancel("alice1", alice).status;
     },
     [](reservation_store& s, long long alice, long long bobby) {
         return !holds(s, "alice1", alice, status_confirmed) &&
                holds(s, "bobby22", bobby, status_confirmed);
     }},
    {"cancel_waiting",
     [](reservation_store& s, long long, long long bobby) {
         return s.cancel("bobby22", bobby).status;
     },
     [](reservation_store& s, long long, long long bobby) {
         return !holds(s, "bobby22", bobby, status_waiting);
     }},
};

// For each operation, kind of call and fault mode, nth grows until the fault no longer strikes,
// which means the operation makes fewer than nth such calls. That last run goes through without a
// fault.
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
                    // The directory is emptied and started anew, so no damage or booking carries
                    // over from the previous run.
                    fs::remove_all(data_dir());
                    (void)restart();
                    prepare();
                    const auto before = accounts_on_disk(data_dir());
                    // The error alternates with nth: odd ones give ENOSPC, even ones EIO. It is
                    // set only after prepare, so the setup calls are not counted.
                    fs.fail_nth(call, anywhere(), nth, nth % 2 ? ENOSPC : EIO, persistent);
                    recording_store recorded(*store, told);
                    const op_status outcome = op.run(recorded, alice, bobby);
                    const bool struck = fs.struck();
                    // Healed before the probe booking and the restart, which must not meet a
                    // persistent fault themselves.
                    fs.heal();
                    ++runs;
                    if (outcome == op_status::failed) {
                        EXPECT_TRUE(struck) << context;
                        // A reported failure has to be a whole one: the account files are what
                        // they were before the operation.
                        EXPECT_EQ(accounts_on_disk(data_dir()), before) << context;
                    }
                    // The memory of this run still agrees with the files: a booking after the
                    // fault takes no seat that is held.
                    EXPECT_TRUE(
                        succeeded(store->book(on_train("probe777", 5, compartment::nonac1)).status))
                        << context;
                    expect_sound_after_restart(context);
                    if (succeeded(outcome)) {
                        // Asked of the restarted store, so the answer comes from the files and not
                        // from the memory of the run that reported success.
                        EXPECT_TRUE(op.done(*store, alice, bobby)) << context;
                    }
                    if (!struck) break;
                }
            }
        }
    }
    // Four operations, six kinds of call and two modes make 48 runs even if no fault ever strikes.
    // More than 100 shows that the faults did reach the operations.
    EXPECT_GT(runs, 100);
}

// A real file system that fills up: bookings fail with a message and nothing half-written.
TEST(full_disk, bookings_fail_whole_on_a_tiny_tmpfs) {
    temp_dir dir;
    const std::string mnt = dir.str() + "/mnt";
    fs::create_directory(mnt);
    // Declared before the block below, so the store and its file system are destroyed before the
    // mount.
    const tmpfs_mount disk(mnt, "size=96k");
    if (!disk.refusal().empty()) GTEST_SKIP() << disk.refusal();
    {
        posix_file_system pfs;
        text_store store(pfs, mnt + "/railway dbs");
        (void)store.open();
        int made = 0, failed = 0;
        // Stops after five failures, counting accounts that could not be created as well as
        // bookings, so a full disk is met more than once.
        for (int i = 0; i < 40 && failed < 5; ++i) {
            const std::string user = "user" + std::to_string(1000 + i);
            if (store.create_account(user, "$tok") != create_result::created) {
                ++failed;
                continue;
            }
            ++made;
            for (int b = 0; b < 200; ++b) {
                const auto before = accounts_on_disk(mnt + "/railway dbs");
                // Goes round the trains and the compartment codes 1 to 4 to spread the bookings; b
                // = 5 gives code 2.
                const booking_result r =
                    store.book(on_train(user, b % train_count, *compartment_from_code(1 + b % 4)));
                if (r.status == op_status::failed) {
                    ++failed;
                    // The booking that ran out of space must leave each account file exactly as it
                    // was.
                    EXPECT_EQ(accounts_on_disk(mnt + "/railway dbs"), before);
                    break;
                }
            }
        }
        EXPECT_GT(made, 0);
        // Without a failure the test would have shown nothing about a full disk.
        EXPECT_GT(failed, 0) << "the disk never filled";
        for (const std::string& p : store.check_invariants()) ADD_FAILURE() << p;
    }
}

}  // namespace
}  // namespace railway::testing
