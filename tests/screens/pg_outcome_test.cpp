// What the booking screen tells the user when the database goes away under it: nothing was
// changed, or the booking may have been made; then the main menu, and the next screen that
// reads the bookings connects again and shows what is true.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "accounts/account_screens.hpp"
#include "accounts/verifier.hpp"
#include "desk.hpp"
#include "reservations/reservation_screens.hpp"
#include "store/pg/pg_store.hpp"
#include "support/pg_scratch.hpp"
#include "support/scripted_console.hpp"

namespace railway::testing {
namespace {

using namespace std::chrono_literals;

// Hinigaran to Zaraga on train 12684, 1st NON AC, from the booking menu.
const std::string book_keys = "14\n30\n1y3";
const std::string unreachable =
    "\n\t\tWARNING : THE DATABASE CANNOT BE REACHED. NOTHING WAS CHANGED.[pause]";
const std::string unknown =
    "\n\t\tWARNING : THE CONNECTION WAS LOST. THE BOOKING MAY HAVE BEEN MADE: SEE UPCOMING "
    "TRAVELS.[pause]";

class pg_outcome : public pg_store_fixture {
  protected:
    void SetUp() override {
        pg_store_fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(store->create_account("alice123", "$tok"), create_result::created);
    }

    // The booking screen in a thread of its own, ended from outside while it waits for the
    // lock the admin holds (inside the transaction, or at its COMMIT).
    std::string book_and_end_the_session() {
        scripted_console con(book_keys);
        desk d{con, *store, least_cost()};
        const int pid = store->session_pid();
        auto screen = std::async(std::launch::async, [&] { return newbooking(d, alice); });
        EXPECT_TRUE(wait_until_blocked(pid));
        end_session(pid);
        EXPECT_EQ(screen.get().id, screen::mainmenu);
        EXPECT_TRUE(con.script_done());
        return con.output();
    }

    // The database takes no connection any more and the store's session is ended: the
    // server cannot be reached until it is opened again.
    void close_database(pg::connection& server, const std::string& name) {
        db->admin().disconnect();
        ASSERT_TRUE(server.exec("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false").ok());
        ASSERT_TRUE(server
                        .exec("SELECT pg_terminate_backend(" +
                              std::to_string(store->session_pid()) + ", 10000)")
                        .ok());
    }

    std::vector<passenger> bookings() {
        const auto b = store->bookings_of("alice123");
        EXPECT_TRUE(b.ok()) << "the next read connects again";
        return b ? *b : std::vector<passenger>{};
    }

    const current_user alice{"alice123", "$tok"};
};

TEST_F(pg_outcome, a_session_lost_inside_the_booking_says_nothing_was_changed) {
    pg::connection& admin = db->admin();
    ASSERT_TRUE(admin.exec("BEGIN").ok());
    ASSERT_TRUE(
        admin.exec("SELECT 1 FROM trains WHERE train_no = 12684 AND cmpt = 3 FOR UPDATE").ok());
    const std::string out = book_and_end_the_session();
    ASSERT_TRUE(admin.exec("ROLLBACK").ok());
    EXPECT_TRUE(out.ends_with("\n\t\t\t 4. 2nd NON AC\t\t\t\t " + unreachable)) << out;
    EXPECT_EQ(out.find("SUCCESSFULLY BOOKED"), std::string::npos);
    EXPECT_TRUE(bookings().empty());
}

TEST_F(pg_outcome, a_session_lost_at_commit_says_the_booking_may_have_been_made) {
    db->sql(
        "CREATE FUNCTION hold_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
        " PERFORM pg_advisory_xact_lock(4242); RETURN NULL; END $$");
    db->sql(
        "CREATE CONSTRAINT TRIGGER hold_commit AFTER INSERT ON bookings DEFERRABLE INITIALLY"
        " DEFERRED FOR EACH ROW EXECUTE FUNCTION hold_commit()");
    pg::connection& admin = db->admin();
    ASSERT_TRUE(admin.exec("SELECT pg_advisory_lock(4242)").ok());
    const std::string out = book_and_end_the_session();
    ASSERT_TRUE(admin.exec("SELECT pg_advisory_unlock(4242)").ok());
    EXPECT_TRUE(out.ends_with("\n\t\t\t 4. 2nd NON AC\t\t\t\t " + unknown)) << out;
    EXPECT_TRUE(bookings().empty()) << "the server had not committed it";
}

TEST_F(pg_outcome, a_database_that_cannot_be_reached_is_said_before_the_booking) {
    pg::connection server(test_server(), {});
    ASSERT_TRUE(server.connect());
    const std::string name = server.quote_identifier(db->name());
    close_database(server, name);
    scripted_console con(book_keys);
    desk d{con, *store, least_cost()};
    EXPECT_EQ(newbooking(d, alice).id, screen::mainmenu);
    EXPECT_TRUE(con.output().ends_with("\n\t\t\t 4. 2nd NON AC\t\t\t\t " + unreachable))
        << con.output();
    ASSERT_TRUE(server.exec("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true").ok());
    EXPECT_TRUE(bookings().empty());
}

// Every screen that meets a server that cannot be reached says it in the one same line, and
// goes back where it came from.
TEST_F(pg_outcome, a_database_that_cannot_be_reached_reads_the_same_on_every_screen) {
    ASSERT_EQ(store->book({"alice123", station_id{2}, station_id{9}, train_id{0}, compartment::ac1})
                  .status,
              op_status::done);
    pg::connection server(test_server(), {});
    ASSERT_TRUE(server.connect());
    const std::string name = server.quote_identifier(db->name());
    close_database(server, name);
    struct visit {
        const char* screen;
        std::string keys;
        next_screen (*run)(desk&, const current_user&);
    };
    const visit visits[] = {
        {"upcoming travels", "",
         [](desk& d, const current_user& u) { return check_upcoming(d, u); }},
        {"waiting list", "", [](desk& d, const current_user& u) { return check_waitlist(d, u); }},
        {"cancellation", "", [](desk& d, const current_user& u) { return cancelbooking(d, u); }},
        {"login", "alice123\n", [](desk& d, const current_user&) { return login(d); }},
        {"sign-up", "bobby123\n", [](desk& d, const current_user&) { return signup(d); }},
    };
    for (const visit& v : visits) {
        scripted_console con(v.keys);
        desk d{con, *store, least_cost()};
        (void)v.run(d, alice);
        EXPECT_TRUE(con.output().ends_with(unreachable)) << v.screen << ":\n" << con.output();
    }
    ASSERT_TRUE(server.exec("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true").ok());
}

}  // namespace
}  // namespace railway::testing
