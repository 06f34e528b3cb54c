// The desk's rules hold whatever the database's default isolation is: each session states its
// own. Under each default, sixteen desks started at once on an empty database make the tables
// once and all start, and cancellations racing waiting-list bookings never leave a seat free
// while someone waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <thread>

#include "store/pg/pg_store.hpp"
#include "support/listed_booking.hpp"
#include "support/pg_scratch.hpp"

namespace railway::testing {
namespace {

// Runs each race below against a fresh scratch database whose default isolation level is the
// test's parameter. The tests let the desks connect on their own threads, line them up on a latch
// so that their calls overlap, and judge the result once the threads are joined.
class pg_isolation_test : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        RAILWAY_NEED_PG_SERVER();
        db = std::make_unique<scratch_database>();
        // A default set on a database reaches the sessions that connect after it, so this has to
        // run before a test opens its first pg_store.
        db->sql("ALTER DATABASE " + db->admin().quote_identifier(db->name()) +
                " SET default_transaction_isolation = '" + GetParam() + "'");
    }
    std::unique_ptr<scratch_database> db;
};

TEST_P(pg_isolation_test, sixteen_desks_started_at_once_on_an_empty_database_all_start) {
    constexpr int desks = 16;
    // One slot for each desk, sized before the threads start: a thread writes its own element
    // alone, so no lock is needed.
    std::vector<open_report> reports(desks);
    std::latch together(desks);
    {
        // The inner block ends by joining the jthreads, so the reports are complete when they are
        // read below.
        std::vector<std::jthread> threads;
        for (open_report& r : reports)
            threads.emplace_back([&] {
                pg_store s(db->conninfo());
                // The store is built before the wait, so that what overlaps is the sixteen calls
                // of open().
                together.arrive_and_wait();
                r = s.open();
            });
    }
    std::size_t made = 0;
    for (const open_report& r : reports) {
        EXPECT_NE(r.outcome, open_outcome::refused) << r.refusal;
        // Summed over all desks: a total of 1 means one desk had something to tell and the other
        // fifteen had nothing.
        made += r.notes.size();
    }
    EXPECT_EQ(made, 1u) << "the tables are made once";
}

TEST_P(pg_isolation_test, cancellations_racing_waiting_bookings_leave_no_seat_free) {
    pg_store setup(db->conninfo());
    ASSERT_NE(setup.open().outcome, open_outcome::refused);
    constexpr int desks = 4;
    for (int i = 0; i < desks; ++i)
        ASSERT_EQ(setup.create_account("racer" + std::to_string(100 + i), "$tok"),
                  create_result::created);
    const booking_request fill{"racer100", station_id{2}, station_id{9}, train_id{3},
                               compartment::ac2};
    // racer100 takes every seat of the compartment, so a later booking there must wait until a
    // cancellation frees a seat.
    std::vector<long long> held;
    for (int s = 0; s < compartment_seats; ++s) held.push_back(setup.book(fill).p.PNR);
    // Half the desks give back seats while the other half join the waiting list, at once.
    std::latch together(desks);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < desks; ++i)
            threads.emplace_back([&, i] {
                pg_store mine(db->conninfo());
                if (mine.open().outcome == open_outcome::refused) return;
                const std::string user = "racer" + std::to_string(100 + i);
                together.arrive_and_wait();
                for (int k = 0; k < 10; ++k) {
                    // Even desks cancel and odd ones book. Desk 0 gives back held[0] to held[9]
                    // and desk 2 held[20] to held[29], so no booking is cancelled twice. Single
                    // results are ignored because they depend on timing; the check after the join
                    // decides.
                    if (i % 2 == 0)
                        (void)mine.cancel(
                            "racer100",
                            listed(mine, "racer100", held[static_cast<std::size_t>(i * 10 + k)]));
                    else
                        (void)mine.book(
                            {user, station_id{2}, station_id{9}, train_id{3}, compartment::ac2});
                }
            });
    }
    EXPECT_EQ(setup.check_invariants(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(each_default, pg_isolation_test,
                         ::testing::Values("read committed", "repeatable read", "serializable"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // Test names may not hold spaces: "read committed" becomes
                             // "read_committed".
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace
}  // namespace railway::testing
