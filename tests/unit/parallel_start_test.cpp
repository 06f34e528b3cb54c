// A start on a large directory shares its reading, sorting and comparing among threads; what it
// finds, says and mends must be what a start on one thread finds, says and mends, whichever
// thread read which file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "store/account_format.hpp"
#include "store/invariants.hpp"
#include "store/text_store.hpp"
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
    return {pnr,
            trains[k % train_count].train_no,
            (k / train_count) % compartment_count + 1,
            {0, 1},
            status_confirmed,
            k / (train_count * compartment_count) + 1};
}

long long waiting_pnr(int a, int b) {
    return first_pnr + 10000 + static_cast<long long>(b) * accounts + a;
}

passenger waiting(int a, int b) {
    return {waiting_pnr(a, b),
            trains[(a + b) % train_count].train_no,
            (a + b / train_count) % compartment_count + 1,
            {2, 5},
            status_waiting,
            0};
}

// Something of every kind a start says or mends, spread over accounts that different threads
// read, most of them more than once so that their order shows: seats held twice, a PNR held twice,
// a booking of no train, a line that is no booking, a torn last line, free seats owed to the
// waiting, train files damaged or missing, and a counter below the bookings.
void write_large_directory(const std::string& root) {
    make_dir(root);
    make_dir(root + "/trains");
    write_text(root + "/trains/PNRdata.txt", "1000000000");
    write_text(root + "/trains/t3.txt", "garbage");
    write_text(root + "/trains/t7.txt", "0 0 0 0 0\n");
    long long confirmed_pnr = first_pnr;
    for (int a = 0; a < accounts; ++a) {
        account acc;
        acc.token = "$token" + std::to_string(a);
        for (int k = a * confirmed_each; k < (a + 1) * confirmed_each; ++k)
            if (k < train_count * compartment_count * compartment_seats && k != 5 && k != 1000)
                acc.bookings.push_back(confirmed(k, confirmed_pnr++));
        for (int b = 0; b < waiting_each; ++b) acc.bookings.push_back(waiting(a, b));
        if (a == 250) acc.bookings.push_back(confirmed(7, confirmed_pnr++));
        if (a == 40) acc.bookings.push_back(confirmed(2000, confirmed_pnr++));
        if (a == 201) acc.bookings.push_back(waiting(77, 5));
        if (a % 50 == 23) acc.bookings.push_back({confirmed_pnr++, 99999, 1, {0, 1}, 'c', 9});
        std::string text = format_account(acc);
        if (a % 60 == 17) text += "\nnot a booking";
        if (a == 299) text += "\n1000999999 126";
        write_text(root + "/" + user(a) + ".txt", text);
    }
}

struct start_seen {
    open_report opened;
    std::vector<std::string> check;
    std::vector<std::string> problems_before;
};

start_seen start(const std::string& root, unsigned readers) {
    posix_file_system fs(readers);
    start_seen seen;
    seen.problems_before = check_record(fs, root, check_scope::everything).problems;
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
    EXPECT_TRUE(has_note(notes, "Removed the unfinished booking line at the end of user0299.txt"));
    EXPECT_TRUE(has_note(notes, "Gave a seat freed on train"));
    EXPECT_TRUE(has_note(many.problems_before, "is held by user0077 and user0201"));
    // What stays wrong is what the start does not mend: the seats and the PNR held twice, the
    // booking of no train and the line that is no booking.
    EXPECT_TRUE(has_note(many.check, "Two confirmed bookings hold"));
    EXPECT_TRUE(has_note(many.check, "is held by user0077 and user0201"));
    EXPECT_FALSE(has_note(many.check, "free seat while someone waits"));
    EXPECT_FALSE(has_note(many.check, "waiting list is not"));
}

}  // namespace
}  // namespace railway::testing
