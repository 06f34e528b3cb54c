// A start on a large directory shares its reading, sorting and comparing among threads; what it
// finds, says and mends must be what a start on one thread finds, says and mends, whichever
// thread read which file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "store/account_format.hpp"
#include "store/data_dir_layout.hpp"
#include "store/invariants.hpp"
#include "store/text_store.hpp"
#include "support/stored_booking.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

// Past the few hundred files from which the reading is shared, and past the hundred thousand
// waiting bookings from which the lists are sorted and compared side by side.
constexpr int accounts = 300;
constexpr int waiting_each = 340;
constexpr int confirmed_each = 10;
constexpr unsigned threads = 8;

std::string user(int a) {
    char name[16];
    std::snprintf(name, sizeof name, "user%04d", a);
    return name;
}

// Confirmed booking k of the directory: the 2,880 seats filled in turn, but for two left free
// for the waiting to be given.
passenger confirmed(int k, long long pnr) {
    return stored_booking(pnr, trains[k % train_count].train_no,
                          (k / train_count) % compartment_count + 1, {0, 1}, status_confirmed,
                          k / (train_count * compartment_count) + 1);
}

long long waiting_pnr(int a, int b) {
    return first_pnr + 10000 + static_cast<long long>(b) * accounts + a;
}

passenger waiting(int a, int b) {
    return stored_booking(waiting_pnr(a, b), trains[(a + b) % train_count].train_no,
                          (a + b / train_count) % compartment_count + 1, {2, 5}, status_waiting, 0);
}

// A line of an account file that holds no booking, kept among the bookings of the account.
kept_line not_a_booking(std::size_t after, std::string text) {
    return {after, "\n" + std::move(text)};
}

// What a stop while a booking was appended leaves at the end of a file, from the line break
// alone to all but the status.
const std::vector<std::string> torn_tails = {
    "\n", "\n10", "\n1000999999 126", "\n1000999999 12674 0 1 ", "\n1000999999 12674 0 1 1 5 "};

// Something of every kind a start or the check says or mends, spread over accounts all through
// the listing so that different threads read them, most of them more than once so that their
// order shows: seats held twice, PNRs held twice, bookings of no train, station, compartment or
// status the railway has, a seat out of range, accounts without a verifier, lines that are no
// booking (words, a number too large, a letter for a digit, a line cut short) with bookings
// after them, torn last lines, free seats owed to the waiting, train files damaged or missing,
// and a counter below the bookings.
void write_large_directory(const std::string& root) {
    const data_dir_layout layout(root);
    make_dir(layout.root());
    make_dir(layout.trains_dir());
    write_text(layout.pnr_path(), "1000000000");
    write_text(layout.train_path(3), "garbage");
    write_text(layout.train_path(7), "0 0 0 0 0\n");
    long long confirmed_pnr = first_pnr;
    for (int a = 0; a < accounts; ++a) {
        account acc;
        acc.token = "$token" + std::to_string(a);
        for (int k = a * confirmed_each; k < (a + 1) * confirmed_each; ++k)
            if (k < train_count * compartment_count * compartment_seats && k != 5 && k != 1000)
                acc.bookings.push_back(confirmed(k, confirmed_pnr++));
        for (int b = 0; b < waiting_each; ++b) acc.bookings.push_back(waiting(a, b));
        if (a == 250) acc.bookings.push_back(confirmed(7, confirmed_pnr++));
        if (a == 130) acc.bookings.push_back(confirmed(2500, confirmed_pnr++));
        if (a == 40) acc.bookings.push_back(confirmed(2000, confirmed_pnr++));
        if (a == 201) acc.bookings.push_back(waiting(77, 5));
        if (a == 20) acc.bookings.push_back(waiting(280, 3));
        if (a % 50 == 23)
            acc.bookings.push_back(stored_booking(confirmed_pnr++, 99999, 1, {0, 1}, 'c', 9));
        if (a % 50 == 36)
            acc.bookings.push_back(stored_booking(confirmed_pnr++, 12674, 7, {0, 1}, 'c', 9));
        if (a % 50 == 48)
            acc.bookings.push_back(stored_booking(confirmed_pnr++, 12676, 2, {0, 1}, 'x', 9));
        if (a % 50 == 11) {
            passenger far = waiting(a, 0);
            far.PNR = waiting_pnr(a, waiting_each);
            far.frto[1] = booked_from_number<station_id>(40);
            acc.bookings.push_back(far);
        }
        if (a % 75 == 44) {
            passenger seated = waiting(a, 1);
            seated.PNR = waiting_pnr(a, waiting_each + 1);
            seated.seatno = 3;
            acc.bookings.push_back(seated);
        }
        if (a % 60 == 17) acc.unreadable.push_back(not_a_booking(3, "not a booking"));
        if (a % 60 == 47) {
            acc.unreadable.push_back(not_a_booking(1, "99999999999999999999 12674 2 9 1 2 c"));
            acc.unreadable.push_back(not_a_booking(4, "1000000001 12684 3 1x 3 1 c"));
        }
        if (a % 90 == 55) acc.unreadable.push_back(not_a_booking(2, "1000999 12674 2"));
        std::string text = format_account(acc);
        if (a % 70 == 9 || a == accounts - 1)
            text += torn_tails[static_cast<std::size_t>(a / 70) % torn_tails.size()];
        write_text(layout.account_path(user(a)), text);
    }
    // Accounts whose files hold no verifier at all.
    for (const std::string_view name : {"blank061", "blank161", "blank261"})
        write_text(layout.account_path(name), "  \n");
}

struct start_seen {
    open_report opened;
    std::vector<std::string> check;
    std::vector<std::string> problems_before;
};

start_seen start(const std::string& root, unsigned readers) {
    posix_file_system fs(readers);
    start_seen seen;
    {
        const unique_file held(fs, fs.open_root(root));
        EXPECT_TRUE(held.valid());
        seen.problems_before =
            check_record(fs, held_dir{held.get(), root}, check_scope::everything).problems;
    }
    text_store store(fs, root);
    seen.opened = store.open();
    EXPECT_TRUE(store.save_at_exit());
    seen.check = store.check_invariants();
    return seen;
}

bool has_note(const std::vector<std::string>& notes, std::string_view part) {
    return std::any_of(notes.begin(), notes.end(),
                       [&](const std::string& n) { return n.find(part) != std::string::npos; });
}

TEST(parallel_start, a_large_directory_read_on_threads_gives_what_one_thread_gives) {
    const temp_dir one_dir;
    const temp_dir many_dir;
    write_large_directory(one_dir.data_root());
    write_large_directory(many_dir.data_root());
    ASSERT_EQ(snapshot_tree(one_dir.path()), snapshot_tree(many_dir.path()));

    const start_seen one = start(one_dir.data_root(), 1);
    const start_seen many = start(many_dir.data_root(), threads);

    EXPECT_EQ(one.problems_before, many.problems_before);
    EXPECT_EQ(one.opened.outcome, many.opened.outcome);
    EXPECT_EQ(one.opened.notes, many.opened.notes);
    EXPECT_EQ(one.check, many.check);
    EXPECT_EQ(snapshot_tree(one_dir.path()), snapshot_tree(many_dir.path()));

    // Every kind of thing was there to be said.
    const auto& notes = many.opened.notes;
    EXPECT_TRUE(has_note(notes, "Repaired train 12680 (t3.txt)"));
    EXPECT_TRUE(has_note(notes, "Repaired the PNR counter"));
    EXPECT_TRUE(has_note(notes, "Two confirmed bookings hold"));
    EXPECT_TRUE(has_note(notes, "which the railway does not have"));
    EXPECT_TRUE(has_note(notes, "is no booking"));
    EXPECT_TRUE(has_note(notes, "Removed the unfinished booking line at the end of user0009.txt"));
    EXPECT_TRUE(has_note(notes, "Removed the unfinished booking line at the end of user0289.txt"));
    EXPECT_TRUE(has_note(notes, "Removed the unfinished booking line at the end of user0299.txt"));
    EXPECT_TRUE(has_note(notes, "Gave a seat freed on train"));
    const auto& before = many.problems_before;
    EXPECT_TRUE(has_note(before, "is held by user0077 and user0201"));
    EXPECT_TRUE(has_note(before, "is held by user0020 and user0280"));
    EXPECT_TRUE(has_note(before, "names compartment 7"));
    EXPECT_TRUE(has_note(before, "names status"));
    EXPECT_TRUE(has_note(before, "names station 40"));
    EXPECT_TRUE(has_note(before, "is waiting on seat 3"));
    EXPECT_TRUE(has_note(before, "\"blank161\" has a verifier that is not one token"));
    EXPECT_TRUE(has_note(before, "user0047 holds 2 lines that are no booking, the first \"9999"));
    EXPECT_TRUE(has_note(before, "user0235 holds a line that is no booking: \"1000999 12674 2\""));
    EXPECT_TRUE(has_note(before, "user0149.txt ends in an unfinished booking line"));
    // What stays wrong is what the start does not mend: the seats and the PNR held twice, the
    // booking of no train and the line that is no booking.
    EXPECT_TRUE(has_note(many.check, "Two confirmed bookings hold"));
    EXPECT_TRUE(has_note(many.check, "is held by user0077 and user0201"));
    EXPECT_FALSE(has_note(many.check, "free seat while someone waits"));
    EXPECT_FALSE(has_note(many.check, "waiting list is not"));
}

// Every seat taken and a few waiting for each account: a directory the check finds nothing
// wrong with, as a copy reads it.
railway_records clean_records() {
    constexpr int seats = train_count * compartment_count * compartment_seats;
    constexpr int waiting_per_account = 20;
    railway_records r;
    for (int a = 0; a < accounts; ++a) {
        account_record acc{user(a), "$token" + std::to_string(a), {}};
        for (int k = a * confirmed_each; k < std::min((a + 1) * confirmed_each, seats); ++k)
            acc.bookings.push_back(confirmed(k, first_pnr + k));
        for (int b = 0; b < waiting_per_account; ++b) acc.bookings.push_back(waiting(a, b));
        r.accounts.push_back(std::move(acc));
    }
    r.next_pnr = waiting_pnr(accounts - 1, waiting_per_account - 1) + 1;
    return r;
}

records_result read_on(const std::string& root, unsigned readers) {
    posix_file_system fs(readers);
    text_store store(fs, root);
    return store.read_records();
}

void expect_same(const railway_records& a, const railway_records& b) {
    EXPECT_EQ(a.next_pnr, b.next_pnr);
    ASSERT_EQ(a.accounts.size(), b.accounts.size());
    for (std::size_t k = 0; k < a.accounts.size(); ++k) {
        EXPECT_EQ(a.accounts[k].user, b.accounts[k].user);
        EXPECT_EQ(a.accounts[k].verifier, b.accounts[k].verifier);
        EXPECT_EQ(a.accounts[k].bookings, b.accounts[k].bookings) << a.accounts[k].user;
    }
}

// A copy sees the record through the check's reading, on the check's threads.
TEST(parallel_start, a_copy_read_on_threads_gives_the_records_one_thread_gives) {
    const temp_dir dir;
    const railway_records written = clean_records();
    {
        posix_file_system fs;
        text_store out(fs, dir.data_root());
        const copy_result made = out.write_records(written, {}, {});
        ASSERT_TRUE(made.ok) << made.refusal;
    }
    const records_result one = read_on(dir.data_root(), 1);
    const records_result many = read_on(dir.data_root(), threads);
    ASSERT_TRUE(one.records) << one.refusal;
    ASSERT_TRUE(many.records) << many.refusal;
    expect_same(*one.records, written);
    expect_same(*many.records, written);
}

}  // namespace
}  // namespace railway::testing
