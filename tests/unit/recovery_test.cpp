/*
 * Damages the files of a data directory, restarts the store over them and checks what it says and
 * what it leaves on disk. The account files are the source: train files and the PNR counter are
 * worked out from them again, whatever the damage. Tests start from one consistent directory,
 * change files behind the store's back, then call restart() and compare notes and file text
 * exactly or by a telling part. What cannot be worked out, such as a seat held twice or a booking
 * the railway does not have, must be reported and left as it is.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "store/account_format.hpp"
#include "support/desk_fixture.hpp"
#include "support/listed_booking.hpp"
#include "support/stored_booking.hpp"

namespace railway::testing {
namespace {

namespace fs = std::filesystem;

// A consistent directory: train 12676 (t1) with its 2nd AC full (alice1 on seats 1..60) and
// two passengers waiting for it, the counter past every PNR.
class recovery : public desk_fixture {
  protected:
    // bobby22 holds the lower PNR and so waits ahead of alice1, though alice1 comes first by name:
    // a list rebuilt in the order of the accounts would show. Two waiting and sixty confirmed
    // bookings take the counter to 1000000062. The restart without notes proves the start is
    // sound, so later notes come from the damage.
    recovery() {
        add_account("alice1");
        add_account("bobby22");
        add_booking("bobby22", stored_booking(1000000000, 12676, 2, {2, 3}, 'w', 0));
        add_booking("alice1", stored_booking(1000000001, 12676, 2, {2, 3}, 'w', 0));
        fill("alice1", 1, 2, 60);
        EXPECT_TRUE(restart().notes.empty());
    }

    // The first line holds the seats taken in each of the four compartments and then the number
    // waiting, here 60 in the second and 2 waiting. One line for each of those follows, longest
    // waiting first.
    const std::string good_t1 = "0 60 0 0 2\nbobby22 1000000000\nalice1 1000000001\n";
    std::string t1() const { return data_dir() + "/trains/t1.txt"; }
};

// One way to damage the directory, and a part of the text that at least one note of the next start
// must contain.
struct damage {
    const char* name;
    std::function<void(const recovery&, const std::string& dir)> apply;
    const char* note;
};

TEST_F(recovery, damaged_or_missing_state_is_rebuilt_from_the_accounts) {
    const damage table[] = {
        {"negative_count", [](auto&, auto& d) { write_text(d + "/trains/t1.txt", "0 -2 0 0 2\n"); },
         "train 12676"},
        {"huge_count",
         [](auto&, auto& d) { write_text(d + "/trains/t1.txt", "0 99999999999 0 0 0\n"); },
         "train 12676"},
        {"fewer_entries_than_nw",
         [](auto&, auto& d) {
             // The first line promises two entries and only one follows.
             write_text(d + "/trains/t1.txt", "0 60 0 0 2\nbobby22 1000000000\n");
         },
         "train 12676"},
        {"long_name",
         [](auto&, auto& d) {
             write_text(d + "/trains/t1.txt", "0 60 0 0 2\n" + std::string(300, 'b') +
                                                  " 1000000000\nalice1 1000000001\n");
         },
         "train 12676"},
        {"binary",
         [](auto&, auto& d) {
             // The length is given because the text begins with a zero byte; without it the string
             // would end there and be empty. Three bytes and the seven letters make 10.
             write_text(d + "/trains/t1.txt", std::string("\0\xff\x13garbage", 10));
         },
         "train 12676"},
        {"entry_without_its_booking",
         [](auto&, auto& d) {
             // This file agrees with itself, three promised and three listed. Only a comparison
             // with the accounts shows that just two bookings are waiting.
             write_text(d + "/trains/t1.txt",
                        "0 60 0 0 3\nbobby22 1000000000\nalice1 1000000001\nalice1 1000000009\n");
         },
         "train 12676"},
        {"booking_without_its_entry",
         [](auto&, auto& d) {
             // Again the file agrees with itself, but bobby22, who is first in line, would lose
             // his place if it were believed.
             write_text(d + "/trains/t1.txt", "0 60 0 0 1\nalice1 1000000001\n");
         },
         "train 12676"},
        {"counter_behind",
         [](auto&, auto& d) {
             // A count of 59 would offer a seat in a compartment where all sixty are held.
             write_text(d + "/trains/t1.txt",
                        "0 59 0 0 2\nbobby22 1000000000\nalice1 1000000001\n");
         },
         "train 12676"},
        {"missing_state_file", [](auto&, auto& d) { fs::remove(d + "/trains/t1.txt"); },
         "train 12676"},
        {"missing_trains_folder", [](auto&, auto& d) { fs::remove_all(d + "/trains"); },
         "trains folder"},
        {"missing_pnr_file", [](auto&, auto& d) { fs::remove(d + "/trains/PNRdata.txt"); },
         "PNR counter"},
        {"pnr_behind", [](auto&, auto& d) { write_text(d + "/trains/PNRdata.txt", "1000000061"); },
         "PNR counter"},
        {"pnr_garbage", [](auto&, auto& d) { write_text(d + "/trains/PNRdata.txt", "12x"); },
         "PNR counter"},
    };
    // Every damage must end in the same bytes, not merely in a state that passes the check, so the
    // files are compared as text.
    const auto healthy = [&] {
        EXPECT_EQ(read_text(t1()), good_t1);
        EXPECT_EQ(pnr_text(), "1000000062");
        EXPECT_TRUE(store->check_invariants().empty());
    };
    // The damages follow one another on the same directory without a reset. That works because
    // healthy() expects each pass to end where it began.
    for (const damage& c : table) {
        c.apply(*this, data_dir());
        const open_report report = restart();
        bool said = false;
        for (const std::string& note : report.notes)
            said = said || note.find(c.note) != std::string::npos;
        EXPECT_TRUE(said) << c.name;
        healthy();
        EXPECT_TRUE(restart().notes.empty()) << c.name << ": repaired once, then left alone";
        // The other trains have no bookings, so their files must hold only zeros. This matters
        // most after the whole trains folder was removed and all of them had to be made anew.
        for (int i = 0; i < train_count; ++i) {
            if (i == 1) continue;
            EXPECT_EQ(train_text(i), "0 0 0 0 0\n") << c.name;
        }
    }
}

TEST_F(recovery, damaged_account_files_give_what_can_be_read) {
    // A record with a field that is not a number, then a line cut short as a stop while it
    // was appended leaves it; the readable bookings still count, the garbage is kept for
    // whoever looks at it, and only the line cut short goes.
    write_text(data_dir() + "/carol333.txt",
               "$tok\n1000000070 12676 2 3 3 1 c\n1000000071 12676 x 3 3 2 c");
    // The last line stops within the train number, so it is cut away together with the line break
    // before it, and PNR 1000000073 counts for nothing.
    write_text(data_dir() + "/dave4444.txt", "$tok\n1000000072 12676 2 3 3 2 c\n1000000073 126");
    // Blank lines at the end are not a booking cut short, and the file must keep them byte for
    // byte.
    write_text(data_dir() + "/erin5555.txt", "$tok\n1000000074 12676 2 3 3 3 c\n\n");
    // The file's name is not one an account can have. Were it read, the train would count 4 seats
    // and the counter would stand at 1000000100.
    write_text(data_dir() + "/not_a_user.txt", "$tok\n1000000099 12676 2 3 3 4 c");
    const open_report r = restart();
    EXPECT_EQ(std::count(r.notes.begin(), r.notes.end(),
                         "Removed the unfinished booking line at the end of dave4444.txt."),
              1);
    EXPECT_EQ(account_text("dave4444"), "$tok\n1000000072 12676 2 3 3 2 c");
    EXPECT_EQ(account_text("erin5555"), "$tok\n1000000074 12676 2 3 3 3 c\n\n");
    // The 3 is seat 1 of carol333, seat 2 of dave4444 and seat 3 of erin5555, all in the third
    // compartment.
    EXPECT_EQ(train_text(1), "0 60 3 0 2\nbobby22 1000000000\nalice1 1000000001\n");
    EXPECT_EQ(pnr_text(), "1000000075") << "above every PNR that was read";
    ASSERT_EQ(store->cancel("carol333", listed(*store, "carol333", 1000000070)).status,
              op_status::done);
    EXPECT_EQ(account_text("carol333"), "$tok\n1000000071 12676 x 3 3 2 c")
        << "the unreadable rest is kept";
    // A booking on an account with a line it cannot read goes after it, as that line hides
    // nothing after it.
    ASSERT_EQ(
        store->book({"carol333", station_id{2}, station_id{3}, train_id{1}, compartment::nonac1})
            .status,
        op_status::done);
    // The new booking takes PNR 1000000075, where the counter stood, and seat 1, which the
    // cancellation had just freed.
    EXPECT_EQ(account_text("carol333"),
              "$tok\n1000000071 12676 x 3 3 2 c\n1000000075 12676 2 3 3 1 c");
}

TEST_F(recovery, a_seat_held_twice_is_reported) {
    // Seat 2 already belongs to alice1, as her bookings fill the compartment.
    add_booking("bobby22", stored_booking(1000000062, 12676, 2, {2, 3}, 'c', 2));
    const open_report report = restart();
    ASSERT_FALSE(report.notes.empty());
    EXPECT_NE(report.notes.back().find("12676 2 2"), std::string::npos) << report.notes.back();
    // Sixty-one bookings now claim sixty seats, and the count stays at 60: a seat held twice is
    // counted once.
    EXPECT_EQ(train_text(1), "0 60 0 0 2\nbobby22 1000000000\nalice1 1000000001\n");
    bool checked = false;
    for (const std::string& p : store->check_invariants())
        checked = checked || p.find("12676 2 2") != std::string::npos;
    EXPECT_TRUE(checked) << "the checker says so too";
}

// A line that reads as a booking of no train, compartment or status of the railway is kept as
// it stands and counted nowhere; the check names it, and so does every start until it is mended.
TEST_F(recovery, a_booking_the_railway_does_not_have_is_named_by_the_check_and_the_start) {
    // The last row is wrong in four ways at once and must give a single sentence naming them all,
    // with the control character spelled out as \x1b. The small PNRs lie below the counter, so no
    // row brings a note about it.
    const struct {
        passenger p;
        const char* says;
    } table[] = {
        {stored_booking(7, 12676, 7, {2, 3}, 'c', 1),
         "PNR 7 of bobby22 names compartment 7, which the railway does not have."},
        {stored_booking(8, 99999, 2, {2, 3}, 'c', 1),
         "PNR 8 of bobby22 names train 99999, which the railway does not have."},
        {stored_booking(9, 12676, 2, {2, 3}, 'x', 0),
         "PNR 9 of bobby22 names status x, which the railway does not have."},
        {stored_booking(10, 12675, 9, {2, 40}, '\x1b', 0),
         "PNR 10 of bobby22 names train 12675, station 40, compartment 9 and status \\x1b, which "
         "the railway does not have."},
    };
    const std::string bobby = account_text("bobby22");
    for (const auto& c : table) {
        // Starts from the saved text each time, so the rows do not pile up.
        write_text(data_dir() + "/bobby22.txt", bobby + booking_line(c.p));
        const open_report report = restart();
        // Comparing the whole list also rules out a repair note beside the expected one.
        EXPECT_EQ(report.notes, std::vector<std::string>{c.says});
        EXPECT_EQ(store->check_invariants(), std::vector<std::string>{c.says});
        EXPECT_EQ(read_text(t1()), good_t1) << "counted nowhere";
        EXPECT_EQ(account_text("bobby22"), bobby + booking_line(c.p)) << "kept as it stands";
    }
    write_text(data_dir() + "/bobby22.txt", bobby);
    EXPECT_TRUE(restart().notes.empty());
    EXPECT_TRUE(store->check_invariants().empty());
}

}  // namespace
}  // namespace railway::testing
