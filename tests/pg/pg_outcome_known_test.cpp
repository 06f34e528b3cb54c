// A reply lost on the way back, after the server made the change: the desk asks again on a new
// connection and says what is true, "done" or "nothing was changed". Only when the server
// cannot be reached again within the bound is the outcome unknown. Each operation, each way,
// through a proxy that cuts the connection just as the server answers.
#include <gtest/gtest.h>

#include <functional>

#include "store/pg/pg_store.hpp"
#include "support/pg_proxy.hpp"
#include "support/pg_scratch.hpp"

namespace railway::testing {
namespace {

// Short, so that a server gone for good is given up quickly.
constexpr pg::session_bounds quick{2000, 4000, 4000, 2000};

booking_request request(std::string_view user) {
    return {user, station_id{2}, station_id{9}, train_id{0}, compartment::ac1};
}

struct operation {
    const char* name;
    // Runs the operation on the store; says how it went.
    std::function<op_status(pg_store&)> run;
    // Whether the database holds what the operation makes.
    std::function<bool(scratch_database&)> made;
};

op_status of(create_result c) {
    switch (c) {
        case create_result::created:
            return op_status::done;
        case create_result::unknown:
            return op_status::unknown;
        default:
            return op_status::failed;
    }
}

std::vector<operation> operations() {
    return {
        {"booking", [](pg_store& s) { return s.book(request("alice1")).status; },
         [](scratch_database& db) {
             return db.sql("SELECT count(*) FROM bookings").integer(0, 0) == 2;
         }},
        {"cancellation",
         [](pg_store& s) {
             // The database finds the booking by its PNR alone.
             passenger listed;
             listed.PNR = first_pnr;
             return s.cancel("alice1", listed).status;
         },
         [](scratch_database& db) {
             return db.sql("SELECT count(*) FROM bookings").integer(0, 0) == 0;
         }},
        {"sign_up", [](pg_store& s) { return of(s.create_account("bobby22", "$tok2")); },
         [](scratch_database& db) {
             return db.sql("SELECT count(*) FROM accounts WHERE name = 'bobby22'").integer(0, 0) ==
                    1;
         }},
    };
}

class pg_outcome_known : public ::testing::TestWithParam<operation> {
  protected:
    void SetUp() override {
        RAILWAY_NEED_PG_SERVER();
        db = std::make_unique<scratch_database>();
        proxy = proxy_to_test_server();
        pg_store setup(db->conninfo());
        ASSERT_NE(setup.open().outcome, open_outcome::refused);
        ASSERT_EQ(setup.create_account("alice1", "$tok"), create_result::created);
        ASSERT_EQ(setup.book(request("alice1")).p.PNR, first_pnr);
        desk = std::make_unique<pg_store>(db->conninfo() + proxy->via(), quick);
        ASSERT_NE(desk->open().outcome, open_outcome::refused);
    }
    void TearDown() override {
        if (!db) return;
        desk.reset();
        pg_store check(db->conninfo());
        ASSERT_NE(check.open().outcome, open_outcome::refused);
        EXPECT_EQ(check.check_invariants(), std::vector<std::string>{});
    }

    std::unique_ptr<scratch_database> db;
    std::unique_ptr<pg_proxy> proxy;
    std::unique_ptr<pg_store> desk;
};

void PrintTo(const operation& o, std::ostream* os) {
    *os << o.name;
}

TEST_P(pg_outcome_known, a_reply_lost_after_the_change_is_found_done) {
    proxy->cut_at_next_reply();
    EXPECT_EQ(GetParam().run(*desk), op_status::done);
    EXPECT_TRUE(GetParam().made(*db));
}

TEST_P(pg_outcome_known, a_server_gone_after_the_change_leaves_it_unknown) {
    proxy->cut_at_next_reply();
    proxy->refuse_new(true);
    EXPECT_EQ(GetParam().run(*desk), op_status::unknown);
    EXPECT_TRUE(GetParam().made(*db)) << "the server made it; the desk could not ask";
    proxy->refuse_new(false);
}

INSTANTIATE_TEST_SUITE_P(each, pg_outcome_known, ::testing::ValuesIn(operations()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace railway::testing
