// The last seat taken by another desk between the compartment menu and the booking: the user
// sees exactly what a compartment full from the start shows, the note and its choice, and is
// put on the waiting list only by choosing it. Both stores alike.
#include <gtest/gtest.h>

#include "accounts/verifier.hpp"
#include "desk.hpp"
#include "reservations/reservation_screens.hpp"
#include "support/any_store.hpp"
#include "support/forwarding_store.hpp"
#include "support/scripted_console.hpp"

namespace railway::testing {
namespace {

constexpr train_id train5{5};

booking_request nonac1(std::string_view user) {
    return {user, station_id{3}, station_id{29}, train5, compartment::nonac1};
}

// The store behind the screen, with another desk that takes the last seat just before the
// screen's first booking reaches the store.
class raced_store final : public forwarding_store {
  public:
    using forwarding_store::forwarding_store;
    booking_result book(const booking_request& r) override {
        if (!raced_) {
            raced_ = true;
            EXPECT_EQ(inner().book(nonac1("rival123")).p.seatno, compartment_seats);
        }
        return inner().book(r);
    }

  private:
    bool raced_ = false;
};

struct run {
    std::string shown;
    std::vector<passenger> kept;
};

// The booking screen for alice123 on 12684, 1st NON AC, with seats_taken seats taken first.
run book_after(any_store& s, int seats_taken, bool raced, const std::string& then) {
    for (const char* u : {"alice123", "filler1", "rival123"})
        EXPECT_EQ(s.get().create_account(u, "$tok"), create_result::created);
    for (int i = 0; i < seats_taken; ++i) (void)s.get().book(nonac1("filler1"));
    raced_store racing(s.get());
    reservation_store& store = raced ? static_cast<reservation_store&>(racing) : s.get();
    scripted_console con("14\n30\n1y3" + then);
    desk d{con, store, least_cost()};
    EXPECT_EQ(newbooking(d, current_user{"alice123", "$tok"}).id, screen::mainmenu);
    EXPECT_TRUE(con.script_done());
    EXPECT_EQ(s.get().check_invariants(), std::vector<std::string>{});
    return {con.output(), *s.get().bookings_of("alice123")};
}

class pg_full_at_booking : public ::testing::TestWithParam<store_kind> {};

TEST_P(pg_full_at_booking, shows_the_compartment_full_and_books_only_what_the_user_chose) {
    if (GetParam() == store_kind::database) RAILWAY_NEED_PG_SERVER();
    // The waiting list chosen; another compartment chosen instead.
    for (const std::string then : {"n", "y1"}) {
        any_store full_from_start(GetParam());
        any_store raced(GetParam());
        const run expected = book_after(full_from_start, compartment_seats, false, then);
        const run got = book_after(raced, compartment_seats - 1, true, then);
        EXPECT_NE(expected.shown.find("PREFERRED COMPARTMENT NOT AVAILABLE."), std::string::npos);
        EXPECT_EQ(got.shown, expected.shown) << then;
        ASSERT_EQ(got.kept.size(), 1u) << then;
        EXPECT_EQ(got.kept.front().status, then == "n" ? status_waiting : status_confirmed);
        EXPECT_EQ(got.kept.front().cmpt.id(), then == "n" ? compartment::nonac1 : compartment::ac1);
    }
}

INSTANTIATE_TEST_SUITE_P(both_stores, pg_full_at_booking, ::testing::ValuesIn(all_store_kinds),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
}  // namespace railway::testing
