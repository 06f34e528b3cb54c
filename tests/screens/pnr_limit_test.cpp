// PNRs never wrap and never come round again: the counter stops at the largest 64-bit value,
// and a booking with no PNR left to issue is refused and changes nothing.
#include <gtest/gtest.h>

#include "reservations/reservation_screens.hpp"
#include "support/desk_fixture.hpp"

namespace railway::testing {
namespace {

// The whole warning, pause included, so that ends_with also proves nothing was shown after it.
const std::string no_pnr_left = "\n\t\tWARNING : NO PNR LEFT TO ISSUE. NOTHING WAS BOOKED.[pause]";

class pnr_limit : public desk_fixture {
  protected:
    pnr_limit() { add_account("alice1"); }

    // Drops earlier output first, so the text returned belongs to this visit alone. Issued or
    // refused, the booking must lead to the main menu.
    std::string book_on_screen() {
        (void)con.take_output();
        con.type("14\n30\n1y3");
        EXPECT_EQ(newbooking(*d, {"alice1", "$tok"}).id, screen::mainmenu);
        return con.take_output();
    }
};

TEST_F(pnr_limit, the_last_pnr_is_issued_and_then_booking_is_refused) {
    // Two below 2^63, so there is one number left to issue: the counter holds the next PNR, and
    // the largest value itself marks the end.
    write_text(data_dir() + "/trains/PNRdata.txt", "9223372036854775806");
    EXPECT_TRUE(restart().notes.empty()) << "a counter near the end is a counter";
    EXPECT_TRUE(book_on_screen().ends_with("SUCCESSFULLY BOOKED.[pause]"));
    EXPECT_TRUE(account_text("alice1").ends_with("\n9223372036854775806 12684 3 29 3 1 c"));
    // The counter normally moves a whole block ahead on file; here it has to stop at the largest
    // value instead of overflowing.
    EXPECT_EQ(pnr_text(), "9223372036854775807");

    const std::string account = account_text("alice1");
    // Asks twice, since the first refusal must not disturb the counter and let a second attempt
    // through.
    for (int again = 0; again < 2; ++again) {
        EXPECT_TRUE(book_on_screen().ends_with(no_pnr_left));
        EXPECT_EQ(account_text("alice1"), account) << "nothing booked";
        EXPECT_EQ(pnr_text(), "9223372036854775807") << "nothing wrapped";
    }
    ASSERT_TRUE(store->save_at_exit());
    EXPECT_EQ(pnr_text(), "9223372036854775807");
    EXPECT_EQ(train_text(5), "0 0 1 0 0\n");
    // The counter is one above the last PNR issued, which is consistent, so the start has nothing
    // to repair.
    EXPECT_TRUE(restart().notes.empty()) << "and a start finds it so";
    EXPECT_TRUE(book_on_screen().ends_with(no_pnr_left));
}

TEST_F(pnr_limit, the_start_never_sets_the_counter_at_or_below_a_pnr_in_use) {
    struct known {
        long long in_use;
        const char* counter_file;  // nullptr: lost
        const char* counter_after;
    };
    // The repaired counter is the highest PNR in use plus one, so 5000000000 gives 5000000001.
    // With the largest value in use, adding one would overflow, so it stays there. The third row
    // has a well-formed counter that is merely too low.
    const known table[] = {
        {9223372036854775806LL, nullptr, "9223372036854775807"},
        {9223372036854775807LL, nullptr, "9223372036854775807"},
        {9223372036854775807LL, "1000000000", "9223372036854775807"},
        {5000000000LL, "-9223372036854775808", "5000000001"},
        {5000000000LL, "999999999", "5000000001"},
    };
    for (const known& k : table) {
        // Replaces the whole account file, which also removes the booking made in the round
        // before.
        write_text(data_dir() + "/alice1.txt",
                   "$tok\n" + std::to_string(k.in_use) + " 12674 2 9 2 1 c");
        if (k.counter_file)
            write_text(data_dir() + "/trains/PNRdata.txt", k.counter_file);
        else
            std::filesystem::remove(data_dir() + "/trains/PNRdata.txt");
        const open_report r = restart();
        // Searched for rather than compared with the full list, because the rewritten account can
        // make the start repair a train file too.
        EXPECT_NE(std::find(r.notes.begin(), r.notes.end(),
                            "Repaired the PNR counter from the bookings."),
                  r.notes.end())
            << k.in_use;
        EXPECT_EQ(pnr_text(), k.counter_after) << k.in_use;
        const booking_result b =
            store->book({"alice1", station_id{2}, station_id{9}, train_id{0}, compartment::ac1});
        // In the first row the largest value is not in any booking, yet it is refused as well: it
        // is kept as the end mark and not issued.
        if (std::string(k.counter_after) == "9223372036854775807") {
            EXPECT_EQ(b.status, op_status::no_pnr_left) << "refused rather than repeated";
        } else {
            EXPECT_EQ(b.p.PNR, k.in_use + 1);
        }
        // The account was written by hand, so this confirms that the restart and the booking
        // attempt left the store consistent.
        for (const std::string& p : store->check_invariants()) ADD_FAILURE() << k.in_use << p;
    }
}

}  // namespace
}  // namespace railway::testing
