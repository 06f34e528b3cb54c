/*
 * Types scripted keys at the booking screen and compares what it shows, byte for byte, and what it
 * leaves in the account, train and PNR counter files. A booking reaches the account file at once,
 * while the train file changes only at save_at_exit or when a restart rebuilds it, so tests read
 * the train file after one of those. The console, store and data directory are shared by all the
 * runs inside one test, so each run builds on the bookings and output of the one before.
 */
#include <gtest/gtest.h>

#include "reservations/reservation_screens.hpp"
#include "support/desk_fixture.hpp"

namespace railway::testing {
namespace {

class booking_screens : public desk_fixture {
  protected:
    // The account has no bookings yet, so its file holds just the token line; tests keep that text
    // and compare against it to show that nothing was booked.
    booking_screens() { add_account("alice1"); }

    // Keys left over mean the screen returned sooner than the script expected, so that fails here
    // even if the final screen is right. Output is not cleared here: a test that runs twice and
    // checks the start of the text must call take_output in between.
    next_screen run(const std::string& script) {
        con.type(script);
        const next_screen next = newbooking(*d, alice);
        EXPECT_TRUE(con.script_done());
        return next;
    }

    void fill(int train, int cmpt, int n) { desk_fixture::fill("alice1", train, cmpt, n); }

    // Books straight through the store, with no keys and no output, from one end of the train to
    // the other. The compartment code is dereferenced unchecked, so cmpt must be a valid code.
    booking_result book_on(int train, int cmpt, const std::string& user = "alice1") {
        const railway::train& t = trains[static_cast<std::size_t>(train)];
        return store->book({user, station_id{t.frto[0]}, station_id{t.frto[1]}, train_id{train},
                            *compartment_from_code(cmpt)});
    }

    const current_user alice{"alice1", "$tok"};
};

// The menus below are built from this string, so it has to be defined before them: globals in one
// file are initialised in the order they are written.
const std::string welcome = "[clear]\n\t\t WELCOME, alice1.\n";
const std::string booking_menu =
    welcome +
    "\n\t\t\t NEW BOOKING\t\t\t\t \n\t\t\t _______________________________\t \n\t\t\t1. Search by "
    "stations\t\t\t \n\t\t\t2. Search by trains\t\t\t \n\t\t\t3. Back to Menu\t\t\t ";
const std::string compartment_menu =
    welcome +
    "\n\t\t\t CHOOSE COMPARTMENT\t\t\t \n\t\t\t 1. 1st AC\t\t\t\t \n\t\t\t 2. 2nd AC\t\t\t\t "
    "\n\t\t\t 3. 1st NON AC\t\t\t\t \n\t\t\t 4. 2nd NON AC\t\t\t\t ";
const std::string booked = "\n\t\tNOTE : SUCCESSFULLY BOOKED.[pause]";
const std::string full_note =
    "\n\t\t NOTE : PREFERRED COMPARTMENT NOT AVAILABLE.\n\t\t PRESS Y TO RETRY OR ANY OTHER TO "
    "REMAIN IN WAITLIST. ";

TEST_F(booking_screens, first_booking_on_a_fresh_directory_is_on_disk_at_once) {
    const std::string token = account_text("alice1");
    // Stations are typed one higher than they are stored: 4 and 30 become 3 and 29 in the record.
    // The y accepts the train and the last 3 picks the compartment.
    const next_screen next = run("14\n30\n1y3");
    EXPECT_EQ(next.id, screen::mainmenu);
    EXPECT_EQ(next.user->user, "alice1");
    // The fields are PNR, train number, from, to, compartment, seat and status, where c is
    // confirmed.
    EXPECT_EQ(account_text("alice1"), token + "\n1000000000 12684 3 29 3 1 c");
    // Without Exit the counter already holds a block past the PNR; the train's file follows.
    EXPECT_GT(std::stoll(pnr_text()), 1000000000);
    // The train file still lags behind the account file here; only the save below brings in the
    // seat, as the third count.
    EXPECT_EQ(train_text(5), "0 0 0 0 0\n");
    ASSERT_TRUE(store->save_at_exit());
    // A clean exit gives back the unused part of the block, so the next PNR follows directly on
    // the one issued.
    EXPECT_EQ(pnr_text(), "1000000001");
    EXPECT_EQ(train_text(5), "0 0 1 0 0\n");
    EXPECT_TRUE(con.output().starts_with(booking_menu + "[clear]"));
    EXPECT_TRUE(con.output().ends_with(compartment_menu + booked));
}

TEST_F(booking_screens, search_by_trains_records_the_trains_own_ends) {
    // No stations are typed on this path, so 2 and 9 in the record can only come from the train
    // itself. The 0 goes on to the compartment menu, where 1 is chosen.
    run("21\n01");
    EXPECT_TRUE(account_text("alice1").ends_with("\n1000000000 12674 2 9 1 1 c"));
}

TEST_F(booking_screens, invalid_keys_warn_and_redraw_the_same_menu) {
    run("x21\n0"
        "9"
        "2");
    const std::string warning = "\n\n\t\tWARNING : INVALID INPUT. TRY AGAIN.[pause]";
    // The menu text begins with a clear, so this also shows that the warning is paused on before
    // the screen is wiped.
    EXPECT_TRUE(con.output().starts_with(booking_menu + warning + booking_menu));
    EXPECT_TRUE(con.output().ends_with(compartment_menu + warning + compartment_menu + booked));
    EXPECT_TRUE(account_text("alice1").ends_with(" 2 1 c"));
}

TEST_F(booking_screens, sixtieth_seat_then_full_then_retry_then_waiting_list_tail) {
    // Leaves exactly one seat of the 60, so the next booking is confirmed and the one after it has
    // to wait.
    fill(0, 4, 59);
    add_account("bobby22");

    run("21\n04");
    EXPECT_TRUE(account_text("alice1").ends_with(" 12674 2 9 4 60 c"));
    ASSERT_EQ(book_on(0, 4, "bobby22").p.status, status_waiting);
    // The run above took next_pnr itself, so bobby22 holds the one after it.
    const long long bobby = next_pnr + 1;

    (void)con.take_output();
    // After the full note, y brings the compartment menu back and 1 takes a seat in 1st AC.
    run("21\n04y1");
    EXPECT_TRUE(
        con.take_output().ends_with(compartment_menu + full_note + compartment_menu + booked));
    EXPECT_TRUE(account_text("alice1").ends_with(" 12674 2 9 1 1 c"))
        << "another compartment still has seats";

    // The 1st AC booking took bobby + 1. A retry that had quietly joined the waiting list as well
    // would have used another number and shifted this one.
    const long long pnr = bobby + 2;
    run("21\n04n");
    EXPECT_TRUE(con.take_output().ends_with(compartment_menu + full_note + booked))
        << "a waiting booking is booked all the same";
    // A waiting booking is stored with seat 0 and status w.
    EXPECT_TRUE(account_text("alice1").ends_with("\n" + std::to_string(pnr) + " 12674 2 9 4 0 w"));
    ASSERT_TRUE(store->save_at_exit());
    // Four seat counts come first, then the length of the waiting list: one seat in 1st AC, 60 in
    // the full compartment, two waiting. The waiting passengers follow in the order they joined.
    EXPECT_EQ(train_text(0), "1 0 0 60 2\nbobby22 " + std::to_string(bobby) + "\nalice1 " +
                                 std::to_string(pnr) + "\n")
        << "joins at the tail";
}

TEST_F(booking_screens, leaving_without_a_train_books_nothing_and_uses_no_pnr) {
    const std::string token = account_text("alice1");
    for (const char* script : {"3", "14\n30\n1n", "14\n30\n7", "14\n4\nn", "24\n1q"}) {
        EXPECT_EQ(run(script).id, screen::mainmenu) << script;
        EXPECT_EQ(account_text("alice1"), token) << script;
        // Even taking a block of numbers would have moved this file, so an unchanged value shows
        // that the counter was not touched at all.
        EXPECT_EQ(pnr_text(), "1000000000") << script;
    }
    for (int i = 0; i < train_count; ++i) EXPECT_EQ(train_text(i), "0 0 0 0 0\n");
}

TEST_F(booking_screens, a_freed_seat_is_the_next_one_given) {
    const passenger first = book_on(0, 1).p;
    ASSERT_EQ(book_on(0, 1).p.seatno, 2);
    ASSERT_EQ(store->cancel("alice1", first).status, op_status::done);
    ASSERT_TRUE(store->save_at_exit());
    // The file holds how many seats are taken, not which. Seat 2 is the one held, so taking count
    // plus one as the next seat would give it out twice.
    EXPECT_EQ(train_text(0), "1 0 0 0 0\n");
    const passenger again = book_on(0, 1).p;
    EXPECT_EQ(again.seatno, 1) << "seat 2 is still held";

    // The same after a restart, which learns the held seats from the account files.
    ASSERT_EQ(store->cancel("alice1", again).status, op_status::done);
    (void)restart();
    EXPECT_EQ(train_text(0), "1 0 0 0 0\n");
    EXPECT_EQ(book_on(0, 1).p.seatno, 1);
    // Seat 1 has just been filled and seat 2 was held throughout, so the next free one is 3.
    EXPECT_EQ(book_on(0, 1).p.seatno, 3);
}

TEST_F(booking_screens, an_account_that_cannot_be_written_keeps_no_booking) {
    const std::string token = account_text("alice1");
    // The line appended, then not made durable; or the line not written at all.
    for (const fs_call call : {fs_call::fsync, fs_call::write}) {
        SCOPED_TRACE(name_of(call));
        (void)restart();
        (void)con.take_output();
        // What the failing booking is given.
        const long long given = std::stoll(pnr_text());
        // Only the account file fails, and only once; the counter file can still be written, which
        // is what keeps the failed number from being reused.
        fs.fail_once(call, ends_with("/alice1.txt"));
        run("14\n30\n1y3");
        EXPECT_TRUE(con.output().ends_with(
            "\n\t\tWARNING : UNABLE TO SAVE THE BOOKING. NOTHING WAS BOOKED.[pause]"));
        // In the fsync round the line had already been appended, so it must have been taken out
        // again for this to hold.
        EXPECT_EQ(account_text("alice1"), token);
        // The number given out is not given again, not even after a stop.
        EXPECT_GT(std::stoll(pnr_text()), given);
        fs.heal();
        (void)restart();
        run("14\n30\n1y3");
        const auto booked = store->bookings_of("alice1");
        ASSERT_TRUE(booked && booked->size() == 1);
        EXPECT_GT(booked->front().PNR, given);
        EXPECT_EQ(booked->front().seatno, 1) << "seat 1 was never held";
        // Puts the account back to its token line and frees seat 1, both of which the next round
        // relies on.
        ASSERT_EQ(store->cancel("alice1", booked->front()).status, op_status::done);
    }
}

TEST_F(booking_screens, the_train_file_follows_at_exit_or_is_rebuilt_at_the_next_start) {
    run("14\n30\n1y3");
    EXPECT_TRUE(con.output().ends_with(booked));
    EXPECT_TRUE(account_text("alice1").ends_with("\n1000000000 12684 3 29 3 1 c"));
    EXPECT_EQ(train_text(5), "0 0 0 0 0\n");
    // Stopped without Exit.
    const open_report again = restart();
    // Exactly one note: the counter file is a block ahead after such a stop, and that does not
    // count as a repair.
    ASSERT_EQ(again.notes.size(), 1u);
    EXPECT_EQ(again.notes[0], "Repaired train 12684 (t5.txt) from the account files.");
    EXPECT_EQ(train_text(5), "0 0 1 0 0\n");
}

}  // namespace
}  // namespace railway::testing
