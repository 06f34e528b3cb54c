// A seat left free while a passenger waits for it (freed by anything but a cancellation, which
// hands it on at once) is owed to that passenger: the compartment counts as full for a newcomer,
// and the next booking there first gives the seat to the one who waits. Both stores alike.
#include <gtest/gtest.h>

#include "support/any_store.hpp"

namespace railway::testing {
namespace {

constexpr train_id train2{2};

booking_request on_train2(std::string_view user) {
    return {user, station_id{2}, station_id{9}, train2, compartment::nonac2};
}

class owed_seat : public ::testing::TestWithParam<store_kind> {};

TEST_P(owed_seat, goes_to_the_passenger_waiting_before_any_newcomer) {
    if (GetParam() == store_kind::database) RAILWAY_NEED_PG_SERVER();
    any_store s(GetParam());
    for (const char* u : {"holder1", "waiter1", "newcomer1"})
        ASSERT_EQ(s.get().create_account(u, "$tok"), create_result::created);
    std::vector<passenger> held;
    for (int i = 0; i < compartment_seats; ++i)
        held.push_back(s.get().book(on_train2("holder1")).p);
    const passenger waiting = s.get().book(on_train2("waiter1")).p;
    ASSERT_EQ(waiting.status, status_waiting);

    s.remove_behind_the_store("holder1", held[9].PNR);
    EXPECT_TRUE(*s.get().compartment_full(train2, compartment::nonac2))
        << "the free seat is owed to "
        << "waiter1";
    const booking_result late = s.get().book(on_train2("newcomer1"));
    ASSERT_TRUE(succeeded(late.status));
    EXPECT_EQ(late.p.status, status_waiting);
    const auto w = s.get().bookings_of("waiter1");
    ASSERT_TRUE(w.ok());
    ASSERT_EQ(w->size(), 1u);
    EXPECT_EQ(w->front().status, status_confirmed);
    EXPECT_EQ(w->front().seatno, held[9].seatno);
    EXPECT_EQ(s.get().check_invariants(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(both_stores, owed_seat, ::testing::ValuesIn(all_store_kinds),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
}  // namespace railway::testing
