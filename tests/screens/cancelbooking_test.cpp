/*
 * Plays visits to the cancel screen against accounts and trains prepared on disk, then checks the
 * output, the account files and the train files. A test first fills compartments, then calls
 * given, whose restart derives the trains from the accounts, and only then types keys through run.
 * A cancellation rewrites the account at once but changes the train in memory, so train files are
 * compared after a save. Where somebody waits for the freed seat, the tests follow it to the first
 * passenger who can take it, and they cover a failed write and a stop halfway as well.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "driver.hpp"
#include "reservations/reservation_screens.hpp"
#include "support/desk_fixture.hpp"
#include "support/stored_booking.hpp"

namespace railway::testing {
namespace {

class cancelling : public desk_fixture {
  protected:
    // The fillers' PNRs come after those the tests give by hand.
    cancelling() { next_pnr = first_pnr + 1000; }

    // Accounts with their bookings, then a start that derives the trains from them.
    void given(const std::vector<std::pair<std::string, passenger>>& bookings) {
        // A user may appear several times, so the account is made at the first row only. Rows are
        // added in the order given, and that order sets the numbers a test types to pick a
        // booking.
        for (const auto& [user, p] : bookings) {
            if (!*store->account_exists(user)) add_account(user);
            add_booking(user, p);
        }
        (void)restart();
    }

    // Plays one visit to the screen. Earlier output is dropped first, so con.output() afterwards
    // holds this visit alone, and a key the screen leaves unread fails the test.
    next_screen run(const std::string& script, const std::string& user = "alice1") {
        (void)con.take_output();
        con.type(script);
        const next_screen next = cancelbooking(*d, {user, "$tok"});
        EXPECT_TRUE(con.script_done());
        return next;
    }

    std::vector<passenger> bookings(const std::string& user) {
        const auto b = store->bookings_of(user);
        return b ? *b : std::vector<passenger>{};
    }
    // The train's file as Exit leaves it: a cancellation changes the train in memory only.
    std::string saved_train(int index) {
        EXPECT_TRUE(store->save_at_exit());
        return train_text(index);
    }
    // The other seats of a compartment held by somebody else, so that it is full.
    void full_but(int train, int cmpt, int seat) {
        // With 60 seats and seat 9 left out, this adds 8 seats from 1 and 51 from 10. Call it
        // before given, whose restart counts the seats, and let the test give the missing seat to
        // somebody; otherwise the compartment is one short of full.
        if (seat > 1) add_seats("filler0", train, cmpt, seat - 1, 1);
        add_seats("filler0", train, cmpt, compartment_seats - seat, seat + 1);
    }
};

// In the account's file a row reads PNR, train, from, to, compartment, seat, status:
// confirmed(1000000000, 12674, 1, 1) becomes "1000000000 12674 2 9 1 1 c".
passenger confirmed(long long pnr, int train_no, int cmpt, int seat) {
    return stored_booking(pnr, train_no, cmpt, {2, 9}, 'c', seat);
}
// A waiting booking has no seat yet, which its row shows as seat 0 with status w.
passenger waiting(long long pnr, int train_no, int cmpt) {
    return stored_booking(pnr, train_no, cmpt, {2, 9}, 'w', 0);
}

const std::string header = "[clear]\n\t\t|\tCANCEL BOOKING\t   |";
const std::string prompt = "\n\n\t\t ENTER THE BOOKING THAT NEEDS TO BE CANCELLED : ";
const std::string confirm = "\n\t\t NOTE : PRESS Y TO CONFIRM. ANY OTHER TO EXIT.";
const std::string cancelled = "\n\t\t NOTE : SUCCESSFULLY CANCELLED BOOKING.[pause]";

TEST_F(cancelling, no_bookings_says_so_without_a_prompt) {
    add_account("alice1");
    EXPECT_EQ(run("").id, screen::mainmenu);
    EXPECT_EQ(con.output(), header + "\n\n\t\t NOTE : NO BOOKING DONE. RETURNING TO MENU.[pause]");
}

TEST_F(cancelling, numbers_outside_the_list_redraw_it_from_the_file) {
    given({{"alice1", confirmed(1000000000, 12674, 1, 1)},
           {"alice1", confirmed(1000000001, 12674, 1, 2)}});
    const std::string text = account_text("alice1");
    // With two bookings listed, 0, -1, 3, x and the empty line are refused. The last line is read
    // as 2 despite its leading blank and trailing letters, and n then declines.
    run("0\n-1\n3\nx\n\n 2abc\nn");
    const std::string out = con.output();
    const std::string invalid = "\n\t\t NOTE : INVALID OPTION. RETRY.[pause]";
    std::size_t lists = 0;
    for (std::size_t at = 0;
         (at = out.find(header + "\n\n\t\t1. PNR         : 1000000000", at)) != std::string::npos;
         ++at)
        ++lists;
    EXPECT_EQ(lists, 6u) << "five invalid lines, the empty one among them, each followed by a "
                            "fresh list";
    EXPECT_NE(out.find(prompt + invalid + header), std::string::npos);
    EXPECT_TRUE(out.ends_with(prompt + confirm))
        << "the 2 of '2abc' is taken; declining shows nothing more";
    EXPECT_EQ(account_text("alice1"), text) << "declining changes nothing";
    // A train's file opens with the seats held in compartments 1 to 4 and the number of passengers
    // waiting; here two seats are held in compartment 1.
    EXPECT_EQ(train_text(0), "2 0 0 0 0\n");
}

TEST_F(cancelling, second_of_three_keeps_the_others_in_order) {
    given({{"alice1", confirmed(1000000000, 12674, 1, 1)},
           {"alice1", confirmed(1000000001, 12676, 2, 1)},
           {"alice1", confirmed(1000000002, 12678, 3, 1)}});
    const std::string token = *store->verifier_of("alice1");
    EXPECT_EQ(run("2\ny").id, screen::mainmenu);
    EXPECT_TRUE(con.output().ends_with(prompt + confirm + cancelled));
    EXPECT_EQ(account_text("alice1"),
              token + "\n1000000000 12674 2 9 1 1 c\n1000000002 12678 2 9 3 1 c");
    EXPECT_EQ(train_text(1), "0 1 0 0 0\n") << "the train's file follows at Exit";
    EXPECT_EQ(saved_train(1), "0 0 0 0 0\n");
    // The list is numbered afresh on each visit: with the second of three gone, 2 now means PNR
    // 1000000002, and after that 1 is the only booking left.
    run("2\nY");
    run("1\ny");
    EXPECT_EQ(account_text("alice1"), token) << "the last cancellation leaves the token alone";
    run("");
    EXPECT_TRUE(con.output().ends_with("NO BOOKING DONE. RETURNING TO MENU.[pause]"));
}

// A desk that ended without Exit can leave one PNR on two rows; the row picked is the one that
// goes, and its seat is the one freed.
TEST_F(cancelling, the_row_picked_goes_when_two_rows_share_a_pnr) {
    given({{"alice1", confirmed(1000000000, 12674, 1, 1)},
           {"alice1", confirmed(1000000000, 12676, 2, 1)}});
    const std::string token = *store->verifier_of("alice1");
    EXPECT_EQ(store->check_invariants(),
              std::vector<std::string>{"PNR 1000000000 is held by alice1 and alice1."});
    // Choice 2 is the row on train 12676. Removing by PNR alone could take the first row instead
    // and free a seat on train 12674.
    run("2\ny");
    EXPECT_TRUE(con.output().ends_with(cancelled));
    EXPECT_EQ(account_text("alice1"), token + "\n1000000000 12674 2 9 1 1 c");
    ASSERT_TRUE(store->save_at_exit()) << "the train files follow at Exit";
    EXPECT_EQ(train_text(0), "1 0 0 0 0\n");
    EXPECT_EQ(train_text(1), "0 0 0 0 0\n");
    EXPECT_TRUE(store->check_invariants().empty());
}

TEST_F(cancelling, confirmed_seat_with_nobody_waiting_lowers_only_its_counter) {
    given({{"alice1", confirmed(1000000000, 12676, 2, 1)},
           {"bobby22", confirmed(1000000001, 12676, 2, 2)},
           {"bobby22", confirmed(1000000002, 12676, 1, 1)}});
    run("1\ny");
    EXPECT_EQ(saved_train(1), "1 1 0 0 0\n");
    const booking_result next =
        store->book({"bobby22", station_id{2}, station_id{9}, train_id{1}, compartment::ac2});
    // The counter says 1 seat held, but that is seat 2. Taking counter + 1 as the next seat would
    // give out seat 2 twice, so the booking must find the gap at seat 1.
    EXPECT_EQ(next.p.seatno, 1) << "seat 1 is free again, seat 2 still held";
}

TEST_F(cancelling, first_passenger_waiting_for_that_compartment_is_promoted) {
    full_but(0, 1, 1);
    // Dave's compartment has to be full too, since a restart gives free seats to those waiting and
    // would confirm him before the test begins. He then stands ahead of carol333 in the list but
    // waits for compartment 3, so the seat freed in compartment 1 must pass him by.
    add_seats("filler0", 0, 3, compartment_seats);
    given({{"alice1", confirmed(1000000000, 12674, 1, 1)},
           {"carol333", confirmed(1000000001, 12690, 4, 1)},
           {"dave4444", waiting(1000000002, 12674, 3)},
           {"carol333", waiting(1000000003, 12674, 1)},
           {"erin5555", waiting(1000000004, 12674, 1)},
           {"carol333", confirmed(1000000005, 12692, 2, 1)}});
    const std::string carol = account_text("carol333");
    ASSERT_EQ(train_text(0),
              "60 0 60 0 3\ndave4444 1000000002\ncarol333 1000000003\nerin5555 1000000004\n");
    run("1\ny");
    std::string promoted = carol;
    // The leading line break ties the match to the start of a row. The promoted row keeps its
    // place between Carol's two other bookings; only seat and status change, from "0 w" to "1 c".
    const std::string before = "\n1000000003 12674 2 9 1 0 w";
    promoted.replace(promoted.find(before), before.size(), "\n1000000003 12674 2 9 1 1 c");
    EXPECT_EQ(account_text("carol333"), promoted) << "only the promoted line changes";
    // The counter of compartment 1 stays at 60 because the seat goes straight to the next
    // passenger; only the number waiting drops, from 3 to 2.
    EXPECT_EQ(saved_train(0), "60 0 60 0 2\ndave4444 1000000002\nerin5555 1000000004\n")
        << "the freed seat passed over";
    // The promoted passenger sees it confirmed with the freed seat; the waiting view no longer has
    // it.
    (void)con.take_output();
    con.type("k");
    (void)check_upcoming(*d, {"carol333", "$tok"});
    EXPECT_NE(con.take_output().find(
                  "PNR         : 1000000003\n\t\t   Train no    : 12674 \n\t\t   From        : "
                  "Binalbagan\t\n\t\t   To          : Silay City\n\t\t   Compartment : 1st "
                  "AC\n\t\t   Seat no     : 1\n\t\t   Status      : Confirmed"),
              std::string::npos);
    (void)check_waitlist(*d, {"carol333", "$tok"});
    EXPECT_TRUE(
        con.take_output().ends_with("NO BOOKING IN WAITING LIST. RETURNING TO MENU.[pause]"));
    EXPECT_TRUE(store->check_invariants().empty());
}

TEST_F(cancelling, head_of_the_list_promoted_and_lost_entries_passed_over) {
    full_but(0, 2, 4);
    given({{"alice1", confirmed(1000000000, 12674, 2, 4)},
           {"ghost666", waiting(1000000001, 12674, 2)},
           {"bobby22", waiting(1000000002, 12674, 2)},
           {"carol333", waiting(1000000003, 12674, 2)}});
    // The file must go after given: the train in memory then still lists ghost666, whereas a
    // restart would derive the list without that account.
    std::filesystem::remove(data_dir() + "/ghost666.txt");
    run("1\ny");
    EXPECT_EQ(bookings("bobby22"), (std::vector<passenger>{confirmed(1000000002, 12674, 2, 4)}));
    EXPECT_EQ(saved_train(0), "0 60 0 0 2\nghost666 1000000001\ncarol333 1000000003\n")
        << "the entry whose file is gone stays; the next one is promoted";
}

TEST_F(cancelling, own_waiting_booking_takes_the_seat_the_user_gives_back) {
    // Removal and promotion both change the account of alice1 here. A promotion that started from
    // the rows as they were before the removal would bring the cancelled booking back.
    full_but(3, 3, 9);
    given({{"alice1", confirmed(1000000000, 12680, 3, 9)},
           {"alice1", waiting(1000000001, 12680, 3)}});
    run("1\ny");
    EXPECT_EQ(bookings("alice1"), (std::vector<passenger>{confirmed(1000000001, 12680, 3, 9)}));
    EXPECT_EQ(saved_train(3), "0 0 60 0 0\n");
}

TEST_F(cancelling, waiting_booking_leaves_exactly_its_entry) {
    add_seats("filler0", 4, 1, compartment_seats);
    given({{"alice1", waiting(1000000000, 12682, 1)},
           {"bobby22", waiting(1000000001, 12682, 1)},
           {"alice1", waiting(1000000002, 12682, 1)}});
    // The second booking of alice1 is third in the train's list. Her other entry must stay, so the
    // entry has to be matched by its PNR and not by the user alone. No seat comes free, and the
    // counter stays at 60.
    run("2\ny");
    EXPECT_EQ(bookings("bobby22"), (std::vector<passenger>{waiting(1000000001, 12682, 1)}))
        << "no promotion";
    EXPECT_EQ(saved_train(4), "60 0 0 0 2\nalice1 1000000000\nbobby22 1000000001\n");
}

TEST_F(cancelling, record_of_no_known_train_is_removed_and_changes_no_train) {
    given({{"alice1", confirmed(1000000000, 12675, 1, 1)},
           {"alice1", confirmed(1000000001, 99999, 1, 1)}});
    // Neither number belongs to a train, so there is no seat to free, yet the row must still go.
    // The second visit picks 1 again because the remaining row has moved up.
    run("1\ny");
    run("1\ny");
    EXPECT_TRUE(bookings("alice1").empty());
    ASSERT_TRUE(store->save_at_exit());
    for (int i = 0; i < train_count; ++i) EXPECT_EQ(train_text(i), "0 0 0 0 0\n");
}

TEST_F(cancelling, an_account_that_cannot_be_rewritten_keeps_the_booking) {
    full_but(0, 1, 1);
    given({{"alice1", confirmed(1000000000, 12674, 1, 1)},
           {"bobby22", waiting(1000000001, 12674, 1)}});
    const std::string alice = account_text("alice1"), bobby = account_text("bobby22");
    const std::string t0 = train_text(0);
    // The rewritten account takes its place through a rename. When that fails, the seat must not
    // be freed or passed on, neither on disk nor in the train in memory, which the save at the end
    // brings to light.
    fs.fail_once(fs_call::rename, ends_with("/alice1.txt"));
    run("1\ny");
    EXPECT_TRUE(con.output().ends_with(
        "\n\t\t WARNING : UNABLE TO CANCEL THE BOOKING. NOTHING WAS CHANGED.[pause]"));
    EXPECT_EQ(account_text("alice1"), alice);
    EXPECT_EQ(account_text("bobby22"), bobby);
    EXPECT_EQ(saved_train(0), t0);
}

TEST_F(cancelling, a_promotion_cut_short_by_a_stop_is_finished_at_the_next_start) {
    full_but(0, 1, 1);
    // Compartment 2 is full so that dave4444, first in the list, is still waiting after the
    // restart; the seat freed in compartment 1 is not for him.
    add_seats("filler0", 0, 2, compartment_seats);
    given({{"alice1", confirmed(1000000000, 12674, 1, 1)},
           {"dave4444", waiting(1000000001, 12674, 2)},
           {"bobby22", waiting(1000000002, 12674, 1)}});
    // What the cancellation's first write leaves: the seat gone from the account, the train's
    // file as before.
    const std::string alice = account_text("alice1");
    // Cutting at the first line break keeps the token and drops the only booking. Compartment 1
    // now has 59 seats held, while the train's file still says 60.
    write_text(data_dir() + "/alice1.txt", alice.substr(0, alice.find('\n')));
    ASSERT_EQ(train_text(0), "60 60 0 0 2\ndave4444 1000000001\nbobby22 1000000002\n");
    const open_report report = restart();
    EXPECT_EQ(report.notes.back(),
              "Gave a seat freed on train 12674 to the passenger waiting for it.");
    EXPECT_EQ(bookings("bobby22"), (std::vector<passenger>{confirmed(1000000002, 12674, 1, 1)}));
    EXPECT_EQ(train_text(0), "60 60 0 0 1\ndave4444 1000000001\n");
    // A second start with nothing to report shows that the promotion was written to disk and isn't
    // made again.
    EXPECT_TRUE(restart().notes.empty());
    EXPECT_TRUE(store->check_invariants().empty());
}

TEST_F(cancelling, an_empty_or_blank_line_is_outside_the_list) {
    given({{"alice1", confirmed(1000000000, 12674, 1, 1)}});
    const std::string text = account_text("alice1");
    EXPECT_EQ(run("\n \t \n1\nn").id, screen::mainmenu);
    const std::string out = con.output();
    // The list is taken from the output itself, up to the end of the first prompt, and checked at
    // both ends. The whole visit can then be spelt out as three equal lists with two refusals
    // between them, so blank lines are answered here and not skipped.
    const std::string list = out.substr(0, out.find(prompt) + prompt.size());
    ASSERT_TRUE(list.starts_with(header + "\n\n\t\t1. PNR         : 1000000000")) << out;
    ASSERT_TRUE(list.ends_with(prompt));
    const std::string invalid = "\n\t\t NOTE : INVALID OPTION. RETRY.[pause]";
    EXPECT_EQ(out, list + invalid + list + invalid + list + confirm);
    EXPECT_EQ(account_text("alice1"), text);
}

}  // namespace
}  // namespace railway::testing
