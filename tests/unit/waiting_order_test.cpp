// The waiting lists that a start derives from the account files are in PNR order whatever
// order the accounts are listed in and the bookings stand in them, and the holders of one PNR
// (only in damaged files) in name order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "support/desk_fixture.hpp"
#include "support/stored_booking.hpp"

namespace railway::testing {
namespace {

using waiting_order = desk_fixture;

struct order_case {
    const char* name;
    // Waiting bookings for 2nd AC of train 12676 (t1), account by account in this order.
    std::vector<std::pair<std::string, long long>> bookings;
    std::string t1;
};

void PrintTo(const order_case& c, std::ostream* os) {
    *os << c.name;
}

class waiting_order_of : public waiting_order, public ::testing::WithParamInterface<order_case> {};

TEST_P(waiting_order_of, the_record_gives_the_list_in_pnr_order) {
    const order_case& c = GetParam();
    add_seats("fullup1", 1, 2, compartment_seats);
    for (const auto& [user, pnr] : c.bookings) {
        if (!std::filesystem::exists(data_dir() + "/" + user + ".txt")) add_account(user);
        add_booking(user, stored_booking(pnr, 12676, 2, {2, 3}, status_waiting, 0));
    }
    std::filesystem::remove(data_dir() + "/trains/t1.txt");
    const open_report repaired = restart();
    EXPECT_NE(std::find(repaired.notes.begin(), repaired.notes.end(),
                        "Repaired train 12676 (t1.txt) from the account files."),
              repaired.notes.end());
    EXPECT_EQ(train_text(1), c.t1);
    // The same lists, found again: nothing to repair.
    const open_report again = restart();
    EXPECT_EQ(again.notes, std::vector<std::string>{});
    EXPECT_EQ(train_text(1), c.t1);
}

INSTANTIATE_TEST_SUITE_P(
    lists, waiting_order_of,
    ::testing::Values(
        order_case{"accounts_against_pnr_order",
                   {{"zed9999", 1000000060}, {"mike555", 1000000061}, {"adam111", 1000000062}},
                   "0 60 0 0 3\nzed9999 1000000060\nmike555 1000000061\nadam111 1000000062\n"},
        order_case{"bookings_of_one_account_out_of_order",
                   {{"adam111", 1000000064},
                    {"adam111", 1000000061},
                    {"zed9999", 1000000063},
                    {"adam111", 1000000060},
                    {"zed9999", 1000000062}},
                   "0 60 0 0 5\nadam111 1000000060\nadam111 1000000061\nzed9999 1000000062\n"
                   "zed9999 1000000063\nadam111 1000000064\n"},
        // PNRs far apart: a sort on their digits needs every digit.
        order_case{"pnrs_across_the_whole_range",
                   {{"zed9999", 9223372036854775806LL},
                    {"mike555", 1000000060},
                    {"adam111", 4611686018427387904LL},
                    {"bert222", 1000000061}},
                   "0 60 0 0 4\nmike555 1000000060\nbert222 1000000061\n"
                   "adam111 4611686018427387904\nzed9999 9223372036854775806\n"},
        order_case{"one_pnr_held_twice_goes_in_name_order",
                   {{"zed9999", 1000000061}, {"mike555", 1000000060}, {"adam111", 1000000061}},
                   "0 60 0 0 3\nmike555 1000000060\nadam111 1000000061\nzed9999 1000000061\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace railway::testing
