// The screens print the same bytes whichever store stands behind them: each session below runs
// from the home screen to Exit on the text files and on a database, and the two runs must agree
// in every byte written and every booking kept, and keep every rule of the state.
#include <gtest/gtest.h>

#include <map>

#include "accounts/verifier.hpp"
#include "desk.hpp"
#include "driver.hpp"
#include "support/any_store.hpp"
#include "support/scripted_console.hpp"
#include "support/stored_booking.hpp"

namespace railway::testing {
namespace {

const brand tarveno{"TARVENO", "\n\t\t\t3. Exit\t\t "};

// Keys at the home screen and the main menu, as a user types them.
std::string sign_up(const std::string& user) {
    return "x2" + user + "\npassword1\ry";
}
std::string log_in(const std::string& user) {
    return "x1" + user + "\npassword1\ry";
}
// Hinigaran to Zaraga on the Dumaguete Express via Mabinay (train 12684), compartment cmpt.
std::string book(char cmpt) {
    return std::string("114\n30\n1y") + cmpt;
}
std::string book_waiting(char cmpt) {
    return book(cmpt) + "n";
}
std::string cancel(int n) {
    return "2" + std::to_string(n) + "\ny";
}
const std::string upcoming = "3k";
const std::string waitlist = "4k";
const std::string log_out = "5";
const std::string leave = "x3";

struct session {
    const char* name;
    std::string script;
    std::vector<std::string> users;
    // A text the session must show, so that agreeing is never agreeing on nothing.
    const char* shows;
};

void PrintTo(const session& s, std::ostream* os) {
    *os << s.name;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::vector<session> sessions() {
    return {
        {"book_view_cancel",
         sign_up("alice123") + book('3') + book('1') + upcoming + cancel(1) + upcoming + waitlist +
             log_out + leave,
         {"alice123"},
         "SUCCESSFULLY CANCELLED BOOKING."},
        // A taken name asks for another; a wrong password and an unknown name ask again.
        {"a_taken_name_and_a_wrong_password",
         sign_up("alice123") + log_out + "x2alice123\n" + "bobby22\npassword1\ry" + book('1') +
             log_out + "x1alice123\nwrongpass\ry" + "nosuch1\n" + "alice123\npassword1\ry" +
             upcoming + log_out + leave,
         {"alice123", "bobby22"},
         "Wrong password. Retry."},
        {"full_then_waiting_then_promoted",
         sign_up("filler1") + repeat(book('2'), 60) + log_out + sign_up("waiter1") +
             book_waiting('2') + book('2') + "y4" + waitlist + log_out + log_in("filler1") +
             cancel(3) + log_out + log_in("waiter1") + upcoming + waitlist + log_out + leave,
         {"filler1", "waiter1"},
         "PREFERRED COMPARTMENT NOT AVAILABLE."},
        {"cancel_a_waiting_booking_and_choices_outside_the_list",
         sign_up("filler1") + repeat(book('4'), 60) + book_waiting('4') + book_waiting('4') + "2" +
             "0\n" + "99\n" + "62\ny" + waitlist + "21\nn" + log_out + leave,
         {"filler1"},
         "INVALID OPTION. RETRY."},
    };
}

struct run_result {
    std::string output;
    std::map<std::string, std::vector<passenger>> bookings;
    std::vector<std::string> broken;
};

run_result run_on(store_kind kind, const session& s) {
    any_store store(kind);
    EXPECT_NE(store.opened().outcome, open_outcome::refused) << store.opened().refusal;
    scripted_console con(s.script);
    desk d{con, store.get(), least_cost()};
    run_screens(d, tarveno);
    EXPECT_TRUE(con.script_done()) << name_of(kind) << ": the script was not all read";
    run_result r{con.output(), {}, store.get().check_invariants()};
    for (const std::string& u : s.users) {
        const auto b = store.get().bookings_of(u);
        EXPECT_TRUE(b.ok()) << u;
        if (b) r.bookings[u] = *b;
    }
    return r;
}

class both_stores : public ::testing::TestWithParam<session> {};

TEST_P(both_stores, print_the_same_bytes_and_keep_the_same_bookings) {
    RAILWAY_NEED_PG_SERVER();
    const session& s = GetParam();
    const run_result text = run_on(store_kind::text, s);
    const run_result db = run_on(store_kind::database, s);
    EXPECT_EQ(text.broken, std::vector<std::string>{});
    EXPECT_EQ(db.broken, std::vector<std::string>{});
    EXPECT_EQ(db.bookings, text.bookings);
    ASSERT_EQ(db.output.size(), text.output.size());
    EXPECT_TRUE(db.output == text.output);
    EXPECT_NE(text.output.find(s.shows), std::string::npos) << s.shows;
    EXPECT_EQ(text.output.find("WARNING : UNABLE"), std::string::npos);
    EXPECT_TRUE(text.output.ends_with("\n\t\t\t THANK YOU FOR\t"));
}

INSTANTIATE_TEST_SUITE_P(sessions, both_stores, ::testing::ValuesIn(sessions()),
                         [](const auto& info) { return std::string(info.param.name); });

// The outcomes themselves, on each store of the table.
class each_store : public ::testing::TestWithParam<store_kind> {
  protected:
    void SetUp() override {
        if (GetParam() == store_kind::database) RAILWAY_NEED_PG_SERVER();
    }
};

TEST_P(each_store, a_promotion_gives_the_freed_seat_to_the_first_waiting) {
    const session s = sessions()[2];
    const run_result r = run_on(GetParam(), s);
    const std::vector<passenger>& waiter = r.bookings.at("waiter1");
    ASSERT_EQ(waiter.size(), 2u);
    EXPECT_EQ(waiter[0], (stored_booking(first_pnr + 60, 12684, 2, {3, 29}, 'c', 3)));
    EXPECT_EQ(waiter[1], (stored_booking(first_pnr + 61, 12684, 4, {3, 29}, 'c', 1)));
    EXPECT_EQ(r.bookings.at("filler1").size(), 59u);
    EXPECT_EQ(r.broken, std::vector<std::string>{});
}

TEST_P(each_store, a_cancelled_waiting_booking_leaves_only_its_own_place) {
    const run_result r = run_on(GetParam(), sessions()[3]);
    const std::vector<passenger>& filler = r.bookings.at("filler1");
    ASSERT_EQ(filler.size(), 61u);
    EXPECT_EQ(filler.back(), (stored_booking(first_pnr + 60, 12684, 4, {3, 29}, 'w', 0)));
    EXPECT_EQ(r.broken, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(stores, each_store, ::testing::ValuesIn(all_store_kinds),
                         [](const auto& info) { return std::string(name_of(info.param)); });

}  // namespace
}  // namespace railway::testing
