#include <gtest/gtest.h>

#include <filesystem>

#include "store/account_format.hpp"
#include "support/desk_fixture.hpp"
#include "support/listed_booking.hpp"
#include "support/stored_booking.hpp"

namespace railway::testing {
namespace {

namespace fs = std::filesystem;

using text_store_test = desk_fixture;

TEST_F(text_store_test, first_run_writes_the_initial_files) {
    EXPECT_EQ(opened.outcome, open_outcome::first_run);
    EXPECT_TRUE(opened.notes.empty());
    EXPECT_EQ(pnr_text(), "1000000000");
    // Four seat counters, then the length of the waiting list.
    for (int i = 0; i < train_count; ++i) EXPECT_EQ(train_text(i), "0 0 0 0 0\n") << i;
    EXPECT_TRUE(store->check_invariants().empty());
}

TEST_F(text_store_test, later_run_loads_and_a_consistent_directory_is_left_alone) {
    add_account("alice1");
    add_account("bobby22");
    add_booking("alice1", stored_booking(1000000000, 12674, 1, {2, 9}, 'c', 1));
    fill("alice1", 3, 2, 60);
    add_booking("bobby22", stored_booking(next_pnr, 12680, 2, {9, 2}, 'w', 0));
    add_booking("alice1", stored_booking(next_pnr, 12680, 2, {9, 2}, 'w', 0));
    (void)restart();
    const std::string t3 = "0 60 0 0 2\nbobby22 1000000061\nalice1 1000000062\n";
    EXPECT_EQ(train_text(3), t3);
    const auto before = fs::last_write_time(data_dir() + "/trains/t3.txt");

    const open_report again = restart();
    EXPECT_EQ(again.outcome, open_outcome::later_run);
    EXPECT_TRUE(again.notes.empty()) << again.notes.front();
    EXPECT_EQ(pnr_text(), "1000000063");
    EXPECT_EQ(train_text(0), "1 0 0 0 0\n");
    EXPECT_EQ(train_text(3), t3);
    EXPECT_EQ(fs::last_write_time(data_dir() + "/trains/t3.txt"), before);
    EXPECT_TRUE(store->check_invariants().empty());
}

TEST_F(text_store_test, account_operations_give_the_file_bytes) {
    ASSERT_EQ(store->create_account("alice1", "$tok"), create_result::created);
    EXPECT_EQ(account_text("alice1"), "$tok");
    EXPECT_EQ(store->create_account("alice1", "$other"), create_result::exists);
    EXPECT_EQ(account_text("alice1"), "$tok") << "an account that exists is never emptied";
    EXPECT_EQ(*store->verifier_of("alice1"), "$tok");
    EXPECT_TRUE(*store->account_exists("alice1"));
    EXPECT_FALSE(*store->account_exists("nobody1"));
    EXPECT_EQ(store->verifier_of("nobody1").failure().kind, io_error_kind::not_found);

    add_booking("alice1", stored_booking(1000000000, 12684, 3, {3, 29}, 'c', 1));
    add_booking("alice1", stored_booking(1000000001, 12684, 3, {3, 29}, 'c', 2));
    (void)restart();
    EXPECT_EQ(store->bookings_of("alice1")->size(), 2u);
    ASSERT_EQ(store->cancel("alice1", listed(*store, "alice1", 1000000000)).status,
              op_status::done);
    EXPECT_EQ(account_text("alice1"), "$tok\n1000000001 12684 3 29 3 2 c");
    EXPECT_FALSE(fs::exists(data_dir() + "/temp.txt"));
    EXPECT_EQ(store->cancel("alice1", listed(*store, "alice1", 1000000000)).status,
              op_status::failed)
        << "a PNR the account does not hold";
}

// The promotion passes over a waiting entry whose account file is gone, so that entry holds no
// freed seat back from a newcomer either.
TEST_F(text_store_test, a_waiting_entry_whose_account_is_gone_holds_no_seat_back) {
    add_seats("alice1", 1, 2, compartment_seats);
    add_account("carol333");
    add_booking("carol333", stored_booking(next_pnr, 12676, 2, {2, 3}, 'w', 0));
    add_account("dave4444");
    (void)restart();
    fs::remove(data_dir() + "/carol333.txt");
    ASSERT_EQ(store->cancel("alice1", listed(*store, "alice1", first_pnr + 6)).status,
              op_status::done);
    EXPECT_FALSE(*store->compartment_full(train_id{1}, compartment::ac2));
    const booking_result b =
        store->book({"dave4444", station_id{2}, station_id{3}, train_id{1}, compartment::ac2});
    EXPECT_EQ(b.status, op_status::done);
    EXPECT_EQ(b.p.status, status_confirmed);
    EXPECT_EQ(b.p.seatno, 7);
    (void)restart();
    EXPECT_TRUE(store->check_invariants().empty());
}

// A damaged line between two bookings is kept as it stands and hides neither the booking after
// it nor its seat; the start and the check name it, and the start repairs nothing for it.
TEST_F(text_store_test, a_line_that_cannot_be_read_hides_no_booking_after_it) {
    add_account("alice1");
    add_account("bobby22");
    const booking_request ac1{"alice1", station_id{2}, station_id{9}, train_id{0},
                              compartment::ac1};
    const booking_request nonac1{"alice1", station_id{3}, station_id{14}, train_id{5},
                                 compartment::nonac1};
    const booking_result first = store->book(ac1), second = store->book(nonac1);
    ASSERT_EQ(first.status, op_status::done);
    ASSERT_EQ(second.status, op_status::done);
    ASSERT_TRUE(store->save_at_exit());
    const std::string sound = account_text("alice1");
    const std::size_t last_line = sound.rfind('\n');
    struct damaged_line {
        const char* name;
        std::string lines;
        std::string said;
    };
    const std::string head = "The account file of alice1 holds ";
    const damaged_line table[] = {
        {"a PNR past 64 bits", "\n99999999999999999999 12674 2 9 1 2 c",
         head + "a line that is no booking: \"99999999999999999999 12674 2 9 1 2 c\"."},
        {"a letter for a number", "\n1000000007 12674 2 9 x 2 c",
         head + "a line that is no booking: \"1000000007 12674 2 9 x 2 c\"."},
        {"a line cut short", "\n1000000007 12674 2",
         head + "a line that is no booking: \"1000000007 12674 2\"."},
        {"more after the status", "\n1000000007 12674 2 9 1 2 c c",
         head + "a line that is no booking: \"1000000007 12674 2 9 1 2 c c\"."},
        {"a record over two lines", "\n1000000007 12674\n2 9 1 2 c",
         head + "2 lines that are no booking, the first \"1000000007 12674\"."},
    };
    for (const damaged_line& c : table) {
        SCOPED_TRACE(c.name);
        const std::string damaged = sound.substr(0, last_line) + c.lines + sound.substr(last_line);
        write_text(data_dir() + "/alice1.txt", damaged);
        EXPECT_EQ(restart().notes, std::vector<std::string>{c.said}) << "no train repaired";
        EXPECT_EQ(train_text(5), "0 0 1 0 0\n");
        const auto seen = store->bookings_of("alice1");
        ASSERT_TRUE(seen);
        EXPECT_EQ(*seen, (std::vector<passenger>{first.p, second.p}));
        const booking_result b = store->book(
            {"bobby22", station_id{3}, station_id{14}, train_id{5}, compartment::nonac1});
        ASSERT_EQ(b.status, op_status::done);
        EXPECT_EQ(b.p.seatno, 2) << "seat 1 is alice1's";
        EXPECT_EQ(account_text("alice1"), damaged) << "kept as it stands";
        EXPECT_EQ(store->check_invariants(), std::vector<std::string>{c.said});
        ASSERT_EQ(store->cancel("bobby22", b.p).status, op_status::done);
        ASSERT_TRUE(store->save_at_exit());
    }
}

// A booking goes after every line of the file; only the start of a line that a stop cut short
// as it was appended goes, as the start takes it away, rather than stand before the booking.
TEST_F(text_store_test, a_booking_on_a_damaged_file_goes_last_and_an_unfinished_line_goes) {
    add_account("alice1");
    const std::string tok = account_text("alice1");
    const std::string a = "\n1000000000 12674 2 9 1 1 c";
    add_booking("alice1", stored_booking(1000000000, 12674, 1, {2, 9}, 'c', 1));
    (void)restart();
    struct file_case {
        const char* name;
        std::string text;
        std::string kept;
    };
    const file_case table[] = {
        {"sound", account_text("alice1"), tok + a},
        {"a damaged last line", tok + a + "\nGARBAGE", tok + a + "\nGARBAGE"},
        {"an unfinished last line", tok + a + "\n1000000005 12674", tok + a},
        {"a line break after it", tok + a + "\n", tok + a},
    };
    for (const file_case& c : table) {
        write_text(data_dir() + "/alice1.txt", c.text);
        const booking_result b = store->book(
            {"alice1", station_id{3}, station_id{14}, train_id{5}, compartment::nonac1});
        ASSERT_EQ(b.status, op_status::done) << c.name;
        EXPECT_EQ(account_text("alice1"), c.kept + booking_line(b.p)) << c.name;
        ASSERT_EQ(store->cancel("alice1", b.p).status, op_status::done);
    }
}

TEST_F(text_store_test, a_second_store_on_the_directory_is_refused_until_the_first_closes) {
    text_store second(fs, data_dir());
    EXPECT_EQ(second.open().outcome, open_outcome::locked_by_other);
    // Destroying the first store ends its hold on the directory; the files it leaves make the next
    // open a later run.
    store.reset();
    text_store third(fs, data_dir());
    EXPECT_EQ(third.open().outcome, open_outcome::later_run);
}

TEST_F(text_store_test, the_checker_names_what_breaks_a_rule) {
    add_account("alice1");
    add_account("bobby22");
    fill("alice1", 0, 1, 3);
    // Checked as an operator checks a directory no desk is using.
    store.reset();
    text_store checker(fs, data_dir());
    struct broken {
        const char* name;
        const char* file;
        std::string text;
        const char* said;
    };
    const broken table[] = {
        {"counter", "/trains/t0.txt", "2 0 0 0 0\n", "counts 2 seats, the bookings 3"},
        {"list", "/trains/t0.txt", "3 0 0 0 1\nbobby22 1000000001\n", "waiting list"},
        {"pnr", "/trains/PNRdata.txt", "1000000002", "not below the counter"},
        {"pnr twice", "/bobby22.txt", "$tok\n1000000001 12674 2 9 2 1 c", "held by"},
        {"seat twice", "/bobby22.txt", "$tok\n1000000005 12674 2 9 1 2 c", "seat 12674 1 2"},
        {"free seat", "/bobby22.txt", "$tok\n1000000005 12674 2 9 1 0 w", "free seat"},
        {"line cut short", "/bobby22.txt", "$tok\n1000000005 12674 2", "unfinished booking line"},
    };
    for (const broken& b : table) {
        const std::string path = data_dir() + b.file;
        const std::string good = read_text(path);
        write_text(path, b.text);
        const auto problems = checker.check_invariants();
        bool said = false;
        for (const std::string& p : problems) said = said || p.find(b.said) != std::string::npos;
        EXPECT_TRUE(said) << b.name << ": " << (problems.empty() ? "" : problems.front());
        write_text(path, good);
        EXPECT_TRUE(checker.check_invariants().empty()) << b.name;
    }
}

}  // namespace
}  // namespace railway::testing

namespace railway::testing {
namespace {

// A running desk writes its train files at Exit: checked inside it, its own state is held to
// the record; checked beside it, the lagging train files are not held against it; checked
// after it stopped without Exit, they are, as the next start would repair them.
TEST_F(text_store_test, a_check_beside_a_running_desk_does_not_hold_its_train_files_to_it) {
    add_account("alice1");
    ASSERT_EQ(
        store->book({"alice1", station_id{2}, station_id{9}, train_id{0}, compartment::ac1}).status,
        op_status::done);
    ASSERT_EQ(train_text(0), "0 0 0 0 0\n");
    EXPECT_EQ(store->check_invariants(), std::vector<std::string>{});
    text_store beside(fs, data_dir());
    EXPECT_EQ(beside.check_invariants(), std::vector<std::string>{});
    text_store second(fs, data_dir());
    EXPECT_EQ(second.open().outcome, open_outcome::locked_by_other) << "the desk keeps its lock";
    store.reset();
    text_store after(fs, data_dir());
    EXPECT_EQ(after.check_invariants(),
              std::vector<std::string>{
                  "Train 12674 (t0.txt): compartment 1 counts 0 seats, the bookings 1."});
}

}  // namespace
}  // namespace railway::testing
