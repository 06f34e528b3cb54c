// What the start and a cancellation do when the record cannot be read or a promotion cannot be
// written: a start never repairs from a record it could not read, and a seat owed to a waiting
// passenger is never given to anyone else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "reservations/reservation_screens.hpp"
#include "store/file_ops.hpp"
#include "store/text_store.hpp"
#include "support/desk_fixture.hpp"
#include "support/faulty_file_system.hpp"
#include "support/listed_booking.hpp"
#include "support/mem_file_system.hpp"
#include "support/stopping_file_system.hpp"
#include "support/stored_booking.hpp"
#include "support/tmpfs_mount.hpp"

namespace railway::testing {
namespace {

namespace fs = std::filesystem;

// carol333 holds every 1st NON AC seat of 12684 (t5); bobby22 waits for one.
class unreadable_record : public ::testing::Test {
  protected:
    unreadable_record() {
        const std::string acct = root + "/carol333.txt";
        {
            text_store s(real, root);
            EXPECT_EQ(s.open().outcome, open_outcome::first_run);
            EXPECT_EQ(s.create_account("carol333", "$tok"), create_result::created);
            EXPECT_EQ(s.create_account("bobby22", "$tok"), create_result::created);
            const booking_request r{"carol333", station_id{3}, station_id{29}, train_id{5},
                                    compartment::nonac1};
            for (int k = 0; k < compartment_seats; ++k)
                EXPECT_EQ(s.book(r).status, op_status::done);
            booking_request w = r;
            w.user = "bobby22";
            EXPECT_EQ(s.book(w).p.status, status_waiting);
            EXPECT_TRUE(s.save_at_exit());
        }
        EXPECT_EQ(read_text(root + "/trains/t5.txt"), "0 0 60 0 1\nbobby22 1000000060\n");
    }

    // The store lives for this call alone, so the next start does not meet a directory still in
    // use.
    open_report start(file_system& fs) {
        text_store s(fs, root);
        return s.open();
    }

    // Declared before root, which is built from it, and so destroyed after it.
    temp_dir dir;
    std::string root = dir.str() + "/railway dbs";
    posix_file_system real;
};

TEST_F(unreadable_record, a_start_that_cannot_read_it_refuses_and_changes_nothing) {
    // One row is a path that fails, the error it fails with and the system's wording for that
    // error, which the refusal must quote.
    struct fault {
        const char* name;
        std::string path;
        int error;
        const char* said;
    };
    const fault table[] = {
        {"listing", root, EIO, "Input/output error"},
        {"no read permission", root + "/carol333.txt", EACCES, "Permission denied"},
        {"an I/O error", root + "/carol333.txt", EIO, "Input/output error"},
    };
    // Taken once for all rows: since a refused start changes nothing, every row begins from this
    // same tree.
    const auto before = snapshot_tree(root);
    for (const fault& f : table) {
        // The listing of one directory or the opening of one file failing.
        faulty_file_system faulty(real);
        // Both kinds of call are armed on the row's path, so the table needs no column saying
        // whether it is a directory or a file.
        faulty.fail(fs_call::open, exactly(f.path), f.error);
        faulty.fail(fs_call::list, exactly(f.path), f.error);
        const open_report r = start(faulty);
        EXPECT_EQ(r.outcome, open_outcome::refused) << f.name;
        EXPECT_EQ(r.refusal, "Cannot read \"" + f.path + "\": " + f.said + ". Nothing was changed.")
            << f.name;
        EXPECT_EQ(snapshot_tree(root), before) << f.name;
    }
    // Past the size bound the file is not ours to read either.
    {
        // Comes after the table because it alters the tree for good, and the snapshot above would
        // no longer match.
        const int fd = ::open((root + "/carol333.txt").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Grows the file to one byte past the bound without writing any data; the account text
        // stays at its front.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(max_file_size) + 1), 0);
        ::close(fd);
        const open_report r = start(real);
        EXPECT_EQ(r.outcome, open_outcome::refused);
        EXPECT_NE(r.refusal.find("carol333.txt"), std::string::npos) << r.refusal;
        // A start that took carol333 for an account without bookings would have rewritten this
        // file with seats free.
        EXPECT_EQ(read_text(root + "/trains/t5.txt"), "0 0 60 0 1\nbobby22 1000000060\n");
    }
}

// A second name for bobby22's file would give the waiting booking to two accounts, and two
// cancellations would give it two seats: the start refuses as for a file it cannot read.
TEST_F(unreadable_record, an_account_file_with_a_second_name_refuses_the_start) {
    fs::create_hard_link(root + "/bobby22.txt", root + "/mallory1.txt");
    const auto before = snapshot_tree(root);
    const open_report r = start(real);
    EXPECT_EQ(r.outcome, open_outcome::refused);
    const bool names_one =
        r.refusal ==
            "Cannot read \"" + root + "/mallory1.txt\": Too many links. Nothing was changed." ||
        r.refusal ==
            "Cannot read \"" + root + "/bobby22.txt\": Too many links. Nothing was changed.";
    EXPECT_TRUE(names_one) << r.refusal;
    EXPECT_EQ(snapshot_tree(root), before);
    // Once the second name is gone the desk starts as before, with nothing to repair.
    fs::remove(root + "/mallory1.txt");
    EXPECT_EQ(start(real).notes, std::vector<std::string>{});
}

class owed_seat : public desk_fixture {
  protected:
    // alice1 holds seat 7 of 12674's full 1st AC; bobby22 and then carol333 wait for it.
    owed_seat() {
        add_account("bobby22");
        add_account("carol333");
        add_account("dave4444");
        add_seats("filler0", 0, 1, 6, 1);
        add_seats("alice1", 0, 1, 1, 7);
        add_seats("filler0", 0, 1, 53, 8);
        add_booking("bobby22", stored_booking(next_pnr, 12674, 1, {2, 9}, 'w', 0));
        add_booking("carol333", stored_booking(next_pnr, 12674, 1, {2, 9}, 'w', 0));
        (void)restart();
        EXPECT_TRUE(restart().notes.empty());
        alice = store->bookings_of("alice1")->front().PNR;
    }

    [[nodiscard]] booking_result book_ac1(std::string_view user) {
        return store->book({user, station_id{2}, station_id{9}, train_id{0}, compartment::ac1});
    }
    // Looks at the newest booking. The question mark matches no status, so a missing or empty list
    // fails the comparison instead of being dereferenced.
    [[nodiscard]] char status_of(const std::string& user) {
        const auto b = store->bookings_of(user);
        return b && !b->empty() ? b->back().status : '?';
    }

    long long alice = 0;
};

TEST_F(owed_seat, a_promotion_that_cannot_be_written_is_said_and_kept_for_its_passenger) {
    faulty_file_system full(disk);
    // Hits bobby22's file alone: alice1's cancellation is still stored, and just the promotion
    // that follows it fails.
    full.fail(fs_call::rename, exactly(data_dir() + "/bobby22.txt"), ENOSPC);
    // The fixture's store has to let go of the directory before a second store can open it.
    store.reset();
    {
        text_store faulty(full, data_dir());
        ASSERT_TRUE(faulty.open().notes.empty());
        desk d2{con, faulty, least_cost()};
        con.type("1\ny");
        (void)cancelbooking(d2, {"alice1", "$tok"});
        EXPECT_TRUE(con.output().ends_with(
            "\n\t\t NOTE : SUCCESSFULLY CANCELLED BOOKING."
            "\n\t\tNOTE : THE WAITING PASSENGER GETS THE FREED SEAT AT THE NEXT START.[pause]"));
        // The same run gives the seat to no newcomer while bobby22 waits for it.
        EXPECT_EQ(*faulty.compartment_full(train_id{0}, compartment::ac1), true);
        // The fault is still in force, so the seat cannot be handed over now either. Only 59 seats
        // are held, yet the seat owed to bobby22 counts as taken and dave4444 has to wait.
        const booking_result newcomer =
            faulty.book({"dave4444", station_id{2}, station_id{9}, train_id{0}, compartment::ac1});
        EXPECT_EQ(newcomer.p.status, status_waiting);
    }
    // The fixture's store works without the fault on renames, so this start can write the
    // promotion.
    const open_report next = restart();
    EXPECT_EQ(next.notes.back(),
              "Gave a seat freed on train 12674 to the passenger waiting for it.");
    EXPECT_EQ(status_of("bobby22"), status_confirmed);
    // Being confirmed is not enough: another number would mean that seat 7 was lost or given to
    // someone else.
    EXPECT_EQ(store->bookings_of("bobby22")->back().seatno, 7) << "the seat alice1 gave back";
    EXPECT_EQ(status_of("carol333"), status_waiting);
    EXPECT_EQ(status_of("dave4444"), status_waiting);
    EXPECT_TRUE(store->check_invariants().empty());
}

TEST_F(owed_seat, the_next_booking_first_hands_the_owed_seat_over_once_it_can) {
    faulty_file_system full(disk);
    full.fail(fs_call::rename, exactly(data_dir() + "/bobby22.txt"), ENOSPC);
    store.reset();
    text_store faulty(full, data_dir());
    ASSERT_TRUE(faulty.open().notes.empty());
    EXPECT_EQ(faulty.cancel("alice1", listed(faulty, "alice1", alice)).status,
              op_status::done_promotion_pending);
    full.heal();
    const booking_result newcomer =
        faulty.book({"dave4444", station_id{2}, station_id{9}, train_id{0}, compartment::ac1});
    EXPECT_EQ(newcomer.p.status, status_waiting) << "behind the two who waited";
    EXPECT_TRUE(faulty.check_invariants().empty());
}

// A start that hands an owed seat over, stopped at each of its writes: the next start finishes
// it, and the seat goes to bobby22, never to anyone else.
TEST(owed_seat_at_start, a_stop_at_any_write_is_finished_by_the_next_start) {
    mem_file_system disk;
    const std::string root = "./railway dbs";
    {
        text_store s(disk, root);
        ASSERT_EQ(s.open().outcome, open_outcome::first_run);
        for (const char* u : {"alice1", "bobby22", "carol333"})
            ASSERT_EQ(s.create_account(u, "$tok"), create_result::created);
        const booking_request r{"alice1", station_id{2}, station_id{9}, train_id{0},
                                compartment::ac1};
        // alice1 takes all sixty seats in order, so the first booking in the file is the one for
        // seat 1.
        for (int k = 0; k < compartment_seats; ++k) ASSERT_EQ(s.book(r).status, op_status::done);
        booking_request w = r;
        w.user = "bobby22";
        ASSERT_EQ(s.book(w).p.status, status_waiting);
        w.user = "carol333";
        ASSERT_EQ(s.book(w).p.status, status_waiting);
    }
    // What a cancellation stopped after its first write leaves: seat 1 gone from alice1's file,
    // the train's file as before.
    std::string alice = disk.dump(root).at("alice1.txt");
    // Bookings follow the token, each begun by a newline. Erasing from the first newline up to the
    // second removes one booking: a token followed by lines A and B becomes the token followed by
    // B.
    const std::size_t first = alice.find('\n');
    alice.erase(first, alice.find('\n', first + 1) - first);
    disk.put_file(root + "/alice1.txt", alice);

    long stops = 0;
    // Each round stops the start one write later. The loop has no bound of its own and ends with
    // the first start that runs to its end.
    for (long n = 1;; ++n) {
        // A copy for each round, so that every start meets the same half-done cancellation and not
        // what an earlier round left.
        const auto run = disk.clone();
        stopping_file_system process(*run);
        process.stop_after(n);
        bool finished = false;
        try {
            text_store s(process, root);
            (void)s.open();
            // Reached only if open returned without being stopped; the exception skips it.
            finished = true;
        } catch (const killed&) {
            ++stops;
        }
        run->end_process();
        // Each stop is judged twice, as a process that died and as a machine that lost power. Both
        // work on their own copy, so the repair made in one cannot help the other.
        for (const bool power_loss : {false, true}) {
            const auto after = run->clone();
            if (power_loss) after->power_loss();
            text_store s(*after, root);
            (void)s.open();
            const auto bobby = s.bookings_of("bobby22");
            ASSERT_TRUE(bobby) << n;
            // Wherever the stop fell, one further start is enough to seat bobby22, and in seat 1,
            // the one given up.
            EXPECT_EQ(bobby->back().status, status_confirmed) << "stop " << n;
            EXPECT_EQ(bobby->back().seatno, 1) << "stop " << n;
            EXPECT_EQ(s.bookings_of("carol333")->back().status, status_waiting) << "stop " << n;
            for (const std::string& p : s.check_invariants())
                ADD_FAILURE() << "stop " << n << ": " << p;
        }
        // Tested after the checks, so the start that was never stopped is held to the same result.
        if (finished) break;
    }
    // Guards against a sweep that ends early: with fewer stops, parts of the promotion would go
    // untried.
    EXPECT_GE(stops, 4) << "the promotion's writes were each a stop";
}

// A real disk too full for the promoted passenger's file, though not for the canceller's.
TEST(full_disk, a_promotion_that_does_not_fit_waits_for_the_next_start) {
    temp_dir dir;
    const std::string mnt = dir.str() + "/mnt";
    fs::create_directory(mnt);
    const tmpfs_mount disk(mnt, "size=1m");
    if (!disk.refusal().empty()) GTEST_SKIP() << disk.refusal();
    const std::string root = mnt + "/railway dbs";
    posix_file_system pfs;
    {
        text_store s(pfs, root);
        ASSERT_EQ(s.open().outcome, open_outcome::first_run);
        for (const char* u : {"alice1", "bobby22", "dave4444"})
            ASSERT_EQ(s.create_account(u, "$tok"), create_result::created);
        const booking_request r{"alice1", station_id{2}, station_id{9}, train_id{0},
                                compartment::ac1};
        for (int k = 0; k < compartment_seats; ++k) ASSERT_EQ(s.book(r).status, op_status::done);
        // bobby22's file grows past three pages, so that its rewrite needs more room than the
        // canceller's.
        const booking_request other{"bobby22", station_id{2}, station_id{9}, train_id{1},
                                    compartment::nonac2};
        for (int k = 0; k < 600; ++k) ASSERT_TRUE(succeeded(s.book(other).status));
        booking_request w = r;
        w.user = "bobby22";
        ASSERT_EQ(s.book(w).p.status, status_waiting);
    }
    ASSERT_GT(fs::file_size(root + "/bobby22.txt"), 3u * 4096);
    const long long alice = [&] {
        text_store s(pfs, root);
        (void)s.open();
        return s.bookings_of("alice1")->front().PNR;
    }();
    // Everything but one page taken.
    const std::string ballast = mnt + "/ballast";
    {
        const int fd = ::open(ballast.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::string page(4096, 'x');
        while (::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
        }
        const off_t size = ::lseek(fd, 0, SEEK_END);
        ASSERT_EQ(::ftruncate(fd, size - 4096), 0);
        ::close(fd);
    }
    {
        text_store s(pfs, root);
        ASSERT_TRUE(s.open().notes.empty());
        EXPECT_EQ(s.cancel("alice1", listed(s, "alice1", alice)).status,
                  op_status::done_promotion_pending);
    }
    fs::remove(ballast);
    {
        text_store s(pfs, root);
        const open_report r = s.open();
        EXPECT_NE(std::find(r.notes.begin(), r.notes.end(),
                            "Gave a seat freed on train 12674 to the passenger waiting for it."),
                  r.notes.end());
        EXPECT_EQ(s.bookings_of("bobby22")->back().status, status_confirmed);
        EXPECT_EQ(s.bookings_of("bobby22")->back().seatno, 1);
        for (const std::string& p : s.check_invariants()) ADD_FAILURE() << p;
        const booking_result newcomer =
            s.book({"dave4444", station_id{2}, station_id{9}, train_id{0}, compartment::ac1});
        EXPECT_EQ(newcomer.p.status, status_waiting);
    }
}

}  // namespace
}  // namespace railway::testing
