// Bookings of free seats and cancellations while nobody waits share their compartment: one
// left open keeps no other desk from booking or cancelling there. All that decides on the
// waiting list takes the compartment alone and so sees every seat as it is, including one that
// an open booking is taking and may yet give up, and one that an open cancellation gives back.
#include <gtest/gtest.h>

#include <future>

#include "store/pg/pg_store.hpp"
#include "support/pg_scratch.hpp"

namespace railway::testing {
namespace {

constexpr train_id train0{0};

booking_request request(std::string_view user) {
    return {user, station_id{2}, station_id{9}, train0, compartment::ac1};
}

class shared_compartment_test : public pg_store_fixture {
  protected:
    void SetUp() override {
        pg_store_fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* user : {"alice1", "bob123"})
            ASSERT_EQ(store->create_account(user, "$tok"), create_result::created);
    }

    // Bob's booking of train 12674, 1st AC, made in the admin's session and left open.
    int open_booking_of_bob() {
        pg::connection& admin = db->admin();
        if (!admin.exec("BEGIN").ok()) return -1;
        const pg::rows r = admin.exec(
            "SELECT booked_seat FROM railway_book('bob123', 12674, 1, 2, 9, true,"
            " gen_random_uuid())");
        return r.ok() && r.count() == 1 ? r.integer(0, 0).value_or(-1) : -1;
    }
};

TEST_F(shared_compartment_test, an_open_booking_keeps_no_other_desk_from_the_compartment) {
    ASSERT_EQ(open_booking_of_bob(), 1);
    const booking_result mine = store->book(request("alice1"));
    ASSERT_EQ(mine.status, op_status::done) << "booked beside the open booking, not after it";
    EXPECT_EQ(mine.p.seatno, 2);
    EXPECT_EQ(store->cancel("alice1", mine.p).status, op_status::done);
    ASSERT_TRUE(db->admin().exec("COMMIT").ok());

    const auto bobs = store->bookings_of("bob123");
    ASSERT_TRUE(bobs.ok());
    ASSERT_EQ(bobs->size(), 1u);
    EXPECT_EQ((*bobs)[0].seatno, 1);
    EXPECT_TRUE(store->bookings_of("alice1")->empty());
}

// The last seat, taken by a booking still open when Alice asks: her booking waits for it to end
// and, when it is given up, takes the seat instead of joining the waiting list beside it.
TEST_F(shared_compartment_test, a_seat_an_open_booking_gives_up_is_not_taken_for_full) {
    for (int s = 1; s < compartment_seats; ++s)
        ASSERT_EQ(store->book(request("alice1")).p.seatno, s);
    ASSERT_EQ(open_booking_of_bob(), compartment_seats);
    const int pid = store->session_pid();
    auto booking = std::async(std::launch::async, [&] { return store->book(request("alice1")); });
    ASSERT_TRUE(wait_until_blocked(pid));
    ASSERT_TRUE(db->admin().exec("ROLLBACK").ok());

    const booking_result last = booking.get();
    ASSERT_EQ(last.status, op_status::done);
    EXPECT_EQ(last.p.status, status_confirmed);
    EXPECT_EQ(last.p.seatno, compartment_seats);
    EXPECT_TRUE(store->bookings_of("bob123")->empty());
}

// A full compartment where Bob's cancellation is still open when Alice asks: her booking waits
// for it to end and takes the seat it gave back instead of joining the waiting list.
TEST_F(shared_compartment_test, a_seat_an_open_cancellation_gives_back_is_not_taken_for_full) {
    const booking_result bobs = store->book(request("bob123"));
    ASSERT_EQ(bobs.status, op_status::done);
    for (int s = 2; s <= compartment_seats; ++s)
        ASSERT_EQ(store->book(request("alice1")).p.seatno, s);
    pg::connection& admin = db->admin();
    ASSERT_TRUE(admin.exec("BEGIN").ok());
    const pg::rows gone = admin.exec("SELECT gone_seat FROM railway_cancel('bob123', " +
                                     std::to_string(bobs.p.PNR) + ", gen_random_uuid())");
    ASSERT_TRUE(gone.ok()) << gone.message();
    ASSERT_EQ(gone.integer(0, 0), 1);
    const int pid = store->session_pid();
    auto booking = std::async(std::launch::async, [&] { return store->book(request("alice1")); });
    ASSERT_TRUE(wait_until_blocked(pid))
        << "the full compartment is decided after the cancellation";
    ASSERT_TRUE(admin.exec("COMMIT").ok());

    const booking_result freed = booking.get();
    ASSERT_EQ(freed.status, op_status::done);
    EXPECT_EQ(freed.p.status, status_confirmed);
    EXPECT_EQ(freed.p.seatno, 1);
}

}  // namespace
}  // namespace railway::testing
