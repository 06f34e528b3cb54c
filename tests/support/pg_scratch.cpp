/*
 * Gives a test a PostgreSQL database with a random name and drops it again. One session stays on
 * the server's own database to create and drop the new one, since a session cannot drop the
 * database it is connected to; the admin session works inside it. The fixture opens a store there
 * and checks its rules in TearDown, while the database still exists. Its members then go in
 * reverse order, the store before its database.
 */
#include "support/pg_scratch.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <span>
#include <thread>

namespace railway::testing {

namespace {

std::string unique_name() {
    std::random_device rd;
    const unsigned long long r = (static_cast<unsigned long long>(rd()) << 32) ^ rd();
    return "railway_t" + std::to_string(::getpid()) + "_" + std::to_string(r);
}

}  // namespace

std::string test_server() {
    const char* s = std::getenv("RAILWAY_TEST_DATABASE");
    return s ? s : "";
}

std::string server_host() {
    pg::connection c(test_server(), {});
    if (!c.connect()) return {};
    const std::string where = c.where();
    // The searched text is 9 characters long, so "x on host y" gives "y".
    return where.substr(where.find(" on host ") + 9);
}

scratch_database::scratch_database()
    : name_(unique_name()),
      // libpq takes the last value of a keyword that is given twice.
      conninfo_(test_server() + " dbname=" + name_),
      server_(test_server(), {}, pg::operator_session),
      admin_(conninfo_, {}, pg::operator_session) {
    if (!server_.connect()) throw std::runtime_error("test server: " + server_.error());
    const pg::rows made = server_.exec("CREATE DATABASE " + server_.quote_identifier(name_));
    if (!made.ok()) throw std::runtime_error("CREATE DATABASE: " + made.message());
    // Connects only now, as its database did not exist before the statement above.
    if (!admin_.connect()) throw std::runtime_error("scratch database: " + admin_.error());
}

scratch_database::~scratch_database() {
    // FORCE ends the sessions still on the database, which would otherwise make the drop fail.
    admin_.disconnect();
    (void)server_.exec("DROP DATABASE IF EXISTS " + server_.quote_identifier(name_) +
                       " WITH (FORCE)");
}

std::string scratch_database::conninfo_as(std::string_view role) const {
    return conninfo_ + " user=" + std::string(role);
}

pg::rows scratch_database::sql(std::string_view text,
                               std::initializer_list<std::string_view> params) {
    if (!admin_.connected()) (void)admin_.connect();
    pg::rows r =
        admin_.exec(text, std::span<const std::string_view>(params.begin(), params.size()));
    EXPECT_TRUE(r.ok()) << text << ": " << r.message();
    return r;
}

void pg_store_fixture::SetUp() {
    RAILWAY_NEED_PG_SERVER();
    db = std::make_unique<scratch_database>();
    store = std::make_unique<pg_store>(db->conninfo());
    opened = store->open();
    ASSERT_NE(opened.outcome, open_outcome::refused) << opened.refusal;
}

void pg_store_fixture::TearDown() {
    // TearDown runs even when SetUp skipped the test, and then there is no store.
    if (store) {
        EXPECT_EQ(store->check_invariants(), std::vector<std::string>{});
    }
}

bool pg_store_fixture::wait_until_blocked(int pid) {
    const std::string p = std::to_string(pid);
    // 1000 tries 10 ms apart: about ten seconds before giving up.
    for (int i = 0; i < 1000; ++i) {
        const pg::rows r = db->sql(
            "SELECT 1 FROM pg_stat_activity WHERE pid = $1 AND wait_event_type = 'Lock'", {p});
        if (r.count() == 1) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void pg_store_fixture::end_session(int pid) {
    // The second argument makes the server wait up to 10000 ms for the session to be gone.
    db->sql("SELECT pg_terminate_backend($1, 10000)", {std::to_string(pid)});
}

}  // namespace railway::testing
