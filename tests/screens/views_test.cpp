/*
 * Holds the booking block and the two listing screens to their exact text, tabs and line breaks
 * included. A test puts accounts and bookings into the fixture's data directory, queues the keys a
 * screen will wait for, runs the screen and then takes the console's output. Taking the output
 * also empties it, so each comparison covers only what was printed since the last one.
 */
#include <gtest/gtest.h>

#include "reservations/display_booking.hpp"
#include "reservations/reservation_screens.hpp"
#include "support/desk_fixture.hpp"
#include "support/stored_booking.hpp"

namespace railway::testing {
namespace {

// The numbers are table positions that the expected texts spell out: compartment 3 prints as 1st
// NON AC, and the route {3, 29} as Hinigaran to Zaraga. Status 'c' prints as Confirmed and 'w' as
// Waiting List, the latter with seat 0.
const passenger first = stored_booking(1000000000, 12684, 3, {3, 29}, 'c', 1);
const passenger waiting = stored_booking(1000000001, 12674, 4, {2, 9}, 'w', 0);
const passenger second = stored_booking(1000000002, 12680, 2, {9, 2}, 'c', 7);

// The block of the first booking under number 1, shared so that the upcoming screen is held to the
// same text as display_booking.
const std::string first_block =
    "\n\n\t\t1. PNR         : 1000000000\n\t\t   Train no    : 12684 \n\t\t   From        : "
    "Hinigaran\n\t\t   To          : Zaraga\n\t\t   Compartment : 1st NON AC\n\t\t   Seat no     : "
    "1\n\t\t   Status      : Confirmed";

TEST(display_booking, prints_the_block_and_stays_inside_the_tables) {
    scripted_console con;
    display_booking(con, 1, first);
    EXPECT_EQ(con.take_output(), first_block);
    display_booking(con, 12, waiting);
    EXPECT_EQ(
        con.take_output(),
        "\n\n\t\t12. PNR         : 1000000001\n\t\t   Train no    : 12674 \n\t\t   From        : "
        "Binalbagan\t\n\t\t   To          : Silay City\n\t\t   Compartment : 2nd NON AC\n\t\t "
        "  Seat no     : 0\n\t\t   Status      : Waiting List");
    // Values outside the tables: compartment 0, places -1 and 34, status 'x'. The place names come
    // out empty, the compartment and status lines are left out, and the plain numbers still print.
    display_booking(con, 3, stored_booking(7, 1, 0, {-1, 34}, 'x', 5));
    EXPECT_EQ(
        con.take_output(),
        "\n\n\t\t3. PNR         : 7\n\t\t   Train no    : 1 \n\t\t   From        : \n\t\t   To  "
        "        : \n\t\t   Seat no     : 5");
}

using views = desk_fixture;

// No key is queued: with nothing to list, both screens end in a note and a pause.
TEST_F(views, fresh_account_has_nothing_to_show) {
    add_account("alice1");
    const current_user alice{"alice1", "$tok"};
    EXPECT_EQ(check_upcoming(*d, alice).id, screen::mainmenu);
    EXPECT_EQ(con.take_output(),
              "[clear]\n\t\t|   UPCOMING TRAVELS\t   |\n\n\t\t NOTE : NO BOOKING DONE. "
              "RETURNING TO MENU.[pause]");
    EXPECT_EQ(check_waitlist(*d, alice).id, screen::mainmenu);
    EXPECT_EQ(con.take_output(),
              "[clear]\n\t\t|\tWAITING LIST\t   |\n\n\t\t NOTE : NO BOOKING IN "
              "WAITING LIST. RETURNING TO MENU.[pause]");
}

TEST_F(views, upcoming_numbers_all_and_waitlist_only_the_waiting) {
    add_account("alice1");
    // No restart follows, so the screens must show lines appended after the store was opened.
    for (const passenger& p : {first, waiting, second}) add_booking("alice1", p);
    const current_user alice{"alice1", "$tok"};
    // One key for each of the two screens below, Escape for the first and Enter for the second.
    con.type(
        "\x1b"
        "\r");
    EXPECT_EQ(check_upcoming(*d, alice).id, screen::mainmenu);
    const std::string up = con.take_output();
    EXPECT_TRUE(up.starts_with("[clear]\n\t\t|   UPCOMING TRAVELS\t   |" + first_block +
                               "\n\n\t\t2. PNR         : 1000000001"));
    EXPECT_NE(up.find("\n\n\t\t3. PNR         : 1000000002"), std::string::npos);
    EXPECT_TRUE(up.ends_with("Status      : Confirmed\n\n\t\t NOTE : PRESS ANY KEY TO RETURN."))
        << "no pause after the key";

    // Only waiting bookings are counted here, so the one that was number 2 above becomes number 1.
    EXPECT_EQ(check_waitlist(*d, alice).id, screen::mainmenu);
    const std::string wl = con.take_output();
    EXPECT_EQ(wl,
              "[clear]\n\t\t|\tWAITING LIST\t   |\n\n\t\t1. PNR         : 1000000001\n\t\t   Train "
              "no    : 12674 \n\t\t   From        : Binalbagan\t\n\t\t   To          : Silay "
              "City\n\t\t   Compartment : 2nd NON AC\n\t\t   Seat no     : 0\n\t\t   Status      : "
              "Waiting List\n\n\t\t NOTE : PRESS ANY KEY TO RETURN.");
    // A listing that returned without waiting for its key would leave one in the script.
    EXPECT_TRUE(con.script_done());
}

}  // namespace
}  // namespace railway::testing
