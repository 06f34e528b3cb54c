/*
 * Pins down the text formats on disk and the round trip between them and the store's memory, along
 * with the lock between stores. The fixture opens a first store on a new directory; tests change
 * it through the store's own calls or by setting its state, then read the files back or restart on
 * them. State set by hand must agree with the account files, because a start compares the two and
 * repairs differences.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/desk_fixture.hpp"

namespace railway::testing {
namespace {

namespace fs = std::filesystem;

using data_store_test = desk_fixture;

TEST_F(data_store_test, first_run_writes_the_initial_files) {
    EXPECT_EQ(opened.outcome, open_outcome::first_run);
    EXPECT_TRUE(opened.notes.empty());
    EXPECT_EQ(pnr_text(), "1000000000");
    for (int i = 0; i < train_count; ++i) EXPECT_EQ(train_text(i), "0 0 0 0 0\n") << i;
    EXPECT_EQ(store->state.cPNR, first_pnr);
}

TEST_F(data_store_test, later_run_loads_and_a_consistent_directory_is_left_alone) {
    add_account("alice1");
    add_account("bobby22");
    // Accounts and state are set up to match: one booking on train index 0, two waiting on index 3
    // in PNR order, and a counter one past the highest number used.
    add_booking("alice1", {1000000000, 12674, 1, {2, 9}, 'c', 1});
    add_booking("bobby22", {1000000001, 12680, 2, {9, 2}, 'w', 0});
    add_booking("alice1", {1000000002, 12680, 2, {9, 2}, 'w', 0});
    store->state.cPNR = 1000000003;
    store->state.trains[0].noac1 = 1;
    store->state.trains[3].wt = {{"bobby22", 1000000001}, {"alice1", 1000000002}};
    ASSERT_TRUE(store->save_all());
    // An unchanged write time shows that the start did not rewrite the file, which equal content
    // alone could not show.
    const auto before = fs::last_write_time(data_dir() + "/trains/t3.txt");

    const open_report again = restart();
    EXPECT_EQ(again.outcome, open_outcome::later_run);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(again.notes.empty()) << again.notes.front();
    EXPECT_EQ(store->state.cPNR, 1000000003);
    EXPECT_EQ(store->state.trains[0].noac1, 1);
    EXPECT_EQ(store->state.trains[3].wt,
              (std::vector<waitlist>{{"bobby22", 1000000001}, {"alice1", 1000000002}}));
    // The fifth number is the length of the waiting list, here 2, and that many lines follow in
    // queue order.
    EXPECT_EQ(train_text(3), "0 0 0 0 2\nbobby22 1000000001\nalice1 1000000002\n");
    EXPECT_EQ(fs::last_write_time(data_dir() + "/trains/t3.txt"), before);
    // The booking on 12674 is counted as held exactly once after the restart.
    EXPECT_EQ(store->state.held.holders(0, 1, 1), 1);
}

TEST_F(data_store_test, account_file_bytes_after_create_append_and_rewrite) {
    ASSERT_EQ(store->create_account("alice1", "$tok"), create_result::created);
    EXPECT_EQ(account_text("alice1"), "$tok");
    // The second token differs, so an overwrite would show in the text.
    EXPECT_EQ(store->create_account("alice1", "$other"), create_result::exists);
    EXPECT_EQ(account_text("alice1"), "$tok") << "an account that exists is never emptied";

    add_booking("alice1", {1000000000, 12684, 3, {3, 29}, 'c', 1});
    add_booking("alice1", {1000000001, 12684, 3, {3, 29}, 'c', 2});
    // A booking starts with its line break, so the file ends without one. The line holds PNR,
    // train, both stations, the booking's third value, its last value, then the letter.
    EXPECT_EQ(account_text("alice1"),
              "$tok\n1000000000 12684 3 29 3 1 c\n1000000001 12684 3 29 3 2 c");

    auto a = store->read_account("alice1");
    ASSERT_TRUE(a);
    // Dropping the first booking shows that a rewrite replaces the whole file instead of appending
    // to it.
    a->bookings.erase(a->bookings.begin());
    ASSERT_TRUE(store->write_account("alice1", *a));
    EXPECT_EQ(account_text("alice1"), "$tok\n1000000001 12684 3 29 3 2 c");
    EXPECT_FALSE(fs::exists(data_dir() + "/temp.txt"));
}

TEST_F(data_store_test, a_second_store_on_the_directory_is_refused_until_the_first_closes) {
    data_store second(fs, data_dir());
    EXPECT_EQ(second.open().outcome, open_outcome::locked_by_other);
    // Destroying the holder frees the lock; second is still alive, so its refused open must not
    // have kept a hold on the directory.
    store.reset();
    data_store third(fs, data_dir());
    EXPECT_EQ(third.open().outcome, open_outcome::later_run);
}

}  // namespace
}  // namespace railway::testing
