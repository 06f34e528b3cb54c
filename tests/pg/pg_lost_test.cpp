// A database that goes away under a running desk: before anything was sent the desk connects
// again by itself; in the middle of an operation nothing changed ("unreachable"); after COMMIT
// was sent the outcome is not known ("unknown"). The next operation connects again, and the
// state keeps every rule throughout.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "store/pg/pg_store.hpp"
#include "support/listed_booking.hpp"
#include "support/pg_scratch.hpp"

namespace railway::testing {
namespace {

using namespace std::chrono_literals;

constexpr train_id train0{0};

booking_request request(std::string_view user) {
    return {user, station_id{2}, station_id{9}, train0, compartment::ac1};
}

class pg_lost_test : public pg_store_fixture {
  protected:
    void SetUp() override {
        pg_store_fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(store->create_account("alice1", "$tok"), create_result::created);
    }
};

TEST_F(pg_lost_test, a_session_ended_while_idle_is_made_again_at_the_next_operation) {
    const booking_result first = store->book(request("alice1"));
    ASSERT_EQ(first.status, op_status::done);
    end_session(store->session_pid());
    const booking_result second = store->book(request("alice1"));
    EXPECT_EQ(second.status, op_status::done);
    EXPECT_EQ(second.p.PNR, first.p.PNR + 1);
    end_session(store->session_pid());
    EXPECT_EQ(store->bookings_of("alice1")->size(), 2u);
}

TEST_F(pg_lost_test, a_session_ended_in_the_middle_changes_nothing) {
    // The admin holds the compartment's row, so the booking waits inside its transaction.
    pg::connection& admin = db->admin();
    ASSERT_TRUE(admin.exec("BEGIN").ok());
    ASSERT_TRUE(
        admin.exec("SELECT 1 FROM trains WHERE train_no = 12674 AND cmpt = 1 FOR UPDATE").ok());
    const int pid = store->session_pid();
    auto booking = std::async(std::launch::async, [&] { return store->book(request("alice1")); });
    ASSERT_TRUE(wait_until_blocked(pid));
    const pg::rows ended =
        admin.exec("SELECT pg_terminate_backend(" + std::to_string(pid) + ", 10000)");
    ASSERT_TRUE(ended.ok()) << ended.message();
    EXPECT_EQ(booking.get().status, op_status::unreachable);
    ASSERT_TRUE(admin.exec("ROLLBACK").ok());

    EXPECT_TRUE(store->bookings_of("alice1")->empty()) << "nothing was changed";
    const booking_result again = store->book(request("alice1"));
    EXPECT_EQ(again.status, op_status::done) << "the next operation connects again";
    EXPECT_EQ(again.p.seatno, 1);
}

TEST_F(pg_lost_test, a_session_ended_at_its_commit_is_found_not_made) {
    // A trigger run at the booking's commit waits for a lock the admin holds, so the session
    // can be ended while it commits.
    db->sql(
        "CREATE FUNCTION hold_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
        " PERFORM pg_advisory_xact_lock(4242); RETURN NULL; END $$");
    db->sql(
        "CREATE CONSTRAINT TRIGGER hold_commit AFTER INSERT ON bookings DEFERRABLE INITIALLY"
        " DEFERRED FOR EACH ROW EXECUTE FUNCTION hold_commit()");
    pg::connection& admin = db->admin();
    ASSERT_TRUE(admin.exec("SELECT pg_advisory_lock(4242)").ok());
    const int pid = store->session_pid();
    auto booking = std::async(std::launch::async, [&] { return store->book(request("alice1")); });
    ASSERT_TRUE(wait_until_blocked(pid));
    end_session(pid);
    // The desk asked the server again before it answered: not made, so nothing was changed.
    EXPECT_EQ(booking.get().status, op_status::unreachable);
    ASSERT_TRUE(admin.exec("SELECT pg_advisory_unlock(4242)").ok());
    db->sql("DROP TRIGGER hold_commit ON bookings");

    EXPECT_TRUE(store->bookings_of("alice1")->empty());
    EXPECT_EQ(store->book(request("alice1")).status, op_status::done);
}

// The admin holds alice's account row and then asks for the compartment's lock, which the
// booking holds shared while it waits for the row; the server ends the deadlock by failing the
// booking's transaction, which the desk runs again.
TEST_F(pg_lost_test, a_booking_chosen_to_end_a_deadlock_is_run_again_with_one_pnr_shown) {
    pg::connection& admin = db->admin();
    // The server ends a deadlock in the session whose wait outlasts its deadlock_timeout first.
    // The desk's is long enough for the admin to be waiting too when it looks, however loaded
    // the machine, and the admin's longer still, so that the desk's try is the one failed.
    db->sql("ALTER DATABASE " + admin.quote_identifier(db->name()) +
            " SET deadlock_timeout = '3s'");
    end_session(store->session_pid());
    ASSERT_TRUE(store->bookings_of("alice1").ok()) << "a new session, with the new setting";
    ASSERT_TRUE(admin.exec("SET deadlock_timeout = '60s'").ok());
    ASSERT_TRUE(admin.exec("BEGIN").ok());
    ASSERT_TRUE(admin.exec("SELECT 1 FROM accounts WHERE name = 'alice1' FOR UPDATE").ok());
    const int pid = store->session_pid();
    auto booking = std::async(std::launch::async, [&] { return store->book(request("alice1")); });
    ASSERT_TRUE(wait_until_blocked(pid));
    // Waits until the server has failed the booking's first try, which frees the row.
    const pg::rows taken = admin.exec("SELECT pg_advisory_xact_lock(7244, 12674 * 8 + 1)");
    ASSERT_TRUE(taken.ok()) << taken.message();
    ASSERT_TRUE(admin.exec("ROLLBACK").ok());

    const booking_result r = booking.get();
    EXPECT_EQ(r.status, op_status::done);
    EXPECT_EQ(r.p.seatno, 1);
    const auto kept = store->bookings_of("alice1");
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(*kept, std::vector<passenger>{r.p}) << "one booking, with the PNR the desk showed";
    EXPECT_GT(r.p.PNR, first_pnr) << "the failed try used a PNR, which is never given again";
}

TEST_F(pg_lost_test, a_database_that_is_gone_is_unreachable_and_changes_nothing) {
    ASSERT_EQ(store->book(request("alice1")).status, op_status::done);
    pg::connection server(test_server(), {});
    ASSERT_TRUE(server.connect());
    db->admin().disconnect();
    ASSERT_TRUE(server
                    .exec("ALTER DATABASE " + server.quote_identifier(db->name()) +
                          " ALLOW_CONNECTIONS false")
                    .ok());
    ASSERT_TRUE(server
                    .exec("SELECT pg_terminate_backend(" + std::to_string(store->session_pid()) +
                          ", 10000)")
                    .ok());

    EXPECT_EQ(store->book(request("alice1")).status, op_status::unreachable);
    EXPECT_EQ(store->cancel("alice1", listed(*store, "alice1", first_pnr)).status,
              op_status::unreachable);
    EXPECT_FALSE(store->account_exists("alice1").ok());
    EXPECT_FALSE(store->bookings_of("alice1").ok());
    EXPECT_EQ(store->create_account("bobby22", "$tok"), create_result::failed);

    ASSERT_TRUE(server
                    .exec("ALTER DATABASE " + server.quote_identifier(db->name()) +
                          " ALLOW_CONNECTIONS true")
                    .ok());
    const auto kept = store->bookings_of("alice1");
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept->size(), 1u);
    EXPECT_FALSE(*store->account_exists("bobby22"));
}

}  // namespace
}  // namespace railway::testing
