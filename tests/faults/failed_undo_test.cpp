// A write that cannot be made durable is undone. When the undo fails too, the desk cannot know
// what the record holds: it says so, writes nothing until it has read the record again, and
// never gives out a seat that the record may hold.
#include <gtest/gtest.h>

#include <filesystem>

#include "reservations/reservation_screens.hpp"
#include "support/desk_fixture.hpp"
#include "support/oracle.hpp"

namespace railway::testing {
namespace {

const std::string unsure_line =
    "\n\t\tWARNING : THE DISK FAILED AND THE FILE COULD NOT BE PUT BACK. THIS MAY HAVE BEEN "
    "DONE: SEE UPCOMING TRAVELS.[pause]";

class failed_undo : public desk_fixture {
  protected:
    failed_undo() {
        add_account("alice1");
        add_account("bobby22");
    }

    // The flush of the line a booking appends to the user's file fails, and so does cutting the
    // file back to what it was.
    void break_append_undo_of(const std::string& user) {
        fs.fail_once(fs_call::fsync, exactly(data_dir() + "/" + user + ".txt"), EIO);
        fs.fail_once(fs_call::ftruncate, exactly(data_dir() + "/" + user + ".txt"), EIO);
    }
    // The flush of the data directory after the rename onto the user's file fails, and so does
    // the rename that would put the old file back (the second rename onto that name).
    void break_undo_of(const std::string& user) {
        fs.fail_once(fs_call::fsync, exactly(data_dir()), EIO);
        fs.fail_nth(fs_call::rename, exactly(data_dir() + "/" + user + ".txt"), 2, EIO);
    }
    // 1st NON AC of 12684 (t5) from station 3 to 29.
    [[nodiscard]] booking_result book_t5(std::string_view user) {
        return store->book({user, station_id{3}, station_id{29}, train_id{5}, compartment::nonac1});
    }
    // bobby22's booking, told done, gets this seat; the next start finds every rule kept and
    // that booking there.
    void expect_next_booking_on_seat(int seat) {
        const booking_result next = book_t5("bobby22");
        ASSERT_EQ(next.status, op_status::done);
        EXPECT_EQ(next.p.seatno, seat);
        told_done told;
        told.booked("bobby22", next.p);
        testing::expect_sound(std::filesystem::path(data_dir()), told);
    }

    const current_user alice{"alice1", "$tok"};
};

TEST_F(failed_undo, a_booking_that_may_have_been_made_is_said_so_and_its_seat_is_not_given_again) {
    break_append_undo_of("alice1");
    con.type("14\n30\n1y3");
    (void)newbooking(*d, alice);
    EXPECT_EQ(fs.strikes(), 2);
    EXPECT_TRUE(con.output().ends_with(unsure_line)) << con.output();
    // The record holds the booking that could not be taken back.
    EXPECT_TRUE(account_text("alice1").ends_with(" 12684 3 29 3 1 c"));

    expect_next_booking_on_seat(2);
}

TEST_F(failed_undo, nothing_is_written_until_the_record_has_been_read_again) {
    break_append_undo_of("alice1");
    EXPECT_EQ(book_t5("alice1").status, op_status::unsure);
    fs.fail(fs_call::list, exactly(data_dir()), EIO);
    const auto before = snapshot_tree(dir.path());
    EXPECT_EQ(book_t5("bobby22").status, op_status::failed);
    EXPECT_FALSE(store->save_at_exit());
    EXPECT_EQ(snapshot_tree(dir.path()), before);

    fs.heal();
    expect_next_booking_on_seat(2);
    EXPECT_TRUE(store->save_at_exit());
}

TEST_F(failed_undo, a_cancellation_that_may_have_been_made_is_said_so) {
    const booking_result first = book_t5("alice1");
    ASSERT_EQ(first.status, op_status::done);
    break_undo_of("alice1");
    con.type("1\ny");
    (void)cancelbooking(*d, alice);
    EXPECT_TRUE(con.output().ends_with(unsure_line)) << con.output();
    // The record no longer holds it: the seat goes to the next booking, once it has been read.
    EXPECT_EQ(account_text("alice1").find(" 12684 "), std::string::npos);
    expect_next_booking_on_seat(1);
}

}  // namespace
}  // namespace railway::testing
