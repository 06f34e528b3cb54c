// A desk that cannot use the database it was given says why in one line and changes nothing:
// a connection string that does not parse, a server that refuses, another program's tables,
// a newer schema, a user who may not create tables. A password never reaches the line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <thread>

#include "store/pg/pg_store.hpp"
#include "support/pg_scratch.hpp"
#include "support/temp_dir.hpp"

namespace railway::testing {
namespace {

constexpr std::string_view password = "hunter2secret";

void expect_refused(const open_report& r, std::string_view says) {
    EXPECT_EQ(r.outcome, open_outcome::refused);
    EXPECT_NE(r.refusal.find(says), std::string::npos) << r.refusal;
    EXPECT_EQ(r.refusal.find('\n'), std::string::npos) << r.refusal;
    EXPECT_EQ(r.refusal.find(password), std::string::npos) << r.refusal;
}

open_report open_with(const std::string& conninfo) {
    pg_store store(conninfo);
    return store.open();
}

[[nodiscard]] long long table_count(scratch_database& db) {
    return db.sql("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")
        .integer(0, 0)
        .value_or(-1);
}

TEST(pg_refusal_test, a_connection_string_that_does_not_parse) {
    // Nothing here needs a server: the string is refused before any connection.
    for (const std::string text : {"host=localhost port", "password=hunter2secret host='open",
                                   "postgresql://[::1:5432/db?password=hunter2secret"})
        expect_refused(open_with(text), "connection string cannot be read");
}

TEST(pg_refusal_test, a_plain_name_is_taken_as_the_database_name) {
    const temp_dir nowhere;
    ::setenv("PGHOST", nowhere.str().c_str(), 1);
    const open_report r = open_with("railwaydb");
    ::unsetenv("PGHOST");
    expect_refused(r, "Cannot connect to the database railwaydb on host " + nowhere.str() + ":");
}

TEST(pg_refusal_test, a_server_that_is_not_there) {
    const temp_dir nowhere;
    const std::string conninfo =
        "host=" + nowhere.str() +
        " port=5999 dbname=railway user=clerk password=" + std::string(password);
    const open_report r = open_with(conninfo);
    expect_refused(r, "Cannot connect to the database railway on host " + nowhere.str() + ":");
}

TEST(pg_refusal_test, a_server_that_refuses_the_user) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    const open_report r =
        open_with(db.conninfo_as("nosuchclerk") + " password=" + std::string(password));
    expect_refused(r, "Cannot connect to the database " + db.name() + " on host ");
    EXPECT_NE(r.refusal.find("nosuchclerk"), std::string::npos) << r.refusal;
    EXPECT_EQ(table_count(db), 0);
}

TEST(pg_refusal_test, tables_of_another_program) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    db.sql("CREATE TABLE customers (id integer)");
    expect_refused(open_with(db.conninfo()), "holds tables of another program (public.customers)");
    EXPECT_EQ(table_count(db), 1) << "nothing was made beside them";
}

TEST(pg_refusal_test, the_railway_tables_beside_another_programs) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    ASSERT_EQ(open_with(db.conninfo()).notes.size(), 1u);
    db.sql("CREATE SCHEMA billing");
    db.sql("CREATE TABLE billing.invoices (id integer)");
    expect_refused(open_with(db.conninfo()), "holds tables of another program (billing.invoices)");
}

TEST(pg_refusal_test, a_schema_of_a_newer_version) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    ASSERT_EQ(open_with(db.conninfo()).notes.size(), 1u);
    db.sql("UPDATE schema_version SET version = 3");
    expect_refused(open_with(db.conninfo()), "of a newer version (3); this desk reads version 2");
    EXPECT_EQ(db.sql("SELECT version FROM schema_version").integer(0, 0), 3);
}

// Roles belong to the whole server; this one goes when the test does.
class scratch_role {
  public:
    explicit scratch_role(const scratch_database& db)
        : name_(db.name() + "_clerk"), server_(test_server(), {}) {
        if (!server_.connect()) throw std::runtime_error(server_.error());
        (void)server_.exec("CREATE ROLE " + server_.quote_identifier(name_) + " LOGIN");
    }
    ~scratch_role() {
        (void)server_.exec("DROP ROLE IF EXISTS " + server_.quote_identifier(name_));
    }
    [[nodiscard]] const std::string& name() const { return name_; }

  private:
    std::string name_;
    pg::connection server_;
};

TEST(pg_refusal_test, a_user_who_may_not_create_tables) {
    RAILWAY_NEED_PG_SERVER();
    // Declared first so that it outlives the database it may connect to.
    std::optional<scratch_role> role;
    scratch_database db;
    role.emplace(db);
    expect_refused(open_with(db.conninfo_as(role->name())),
                   "does not let this user create the railway tables");
    EXPECT_EQ(table_count(db), 0) << "all or nothing";
}

TEST(pg_refusal_test, two_desks_starting_at_once_make_the_tables_once) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    std::vector<open_report> reports(6);
    std::vector<std::thread> desks;
    for (open_report& r : reports) desks.emplace_back([&] { r = open_with(db.conninfo()); });
    for (std::thread& t : desks) t.join();
    std::size_t first = 0;
    for (const open_report& r : reports) {
        EXPECT_NE(r.outcome, open_outcome::refused) << r.refusal;
        first += r.notes.size();
    }
    EXPECT_EQ(first, 1);
}

}  // namespace
}  // namespace railway::testing
