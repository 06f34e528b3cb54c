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

// The strings in the parsing test spell this value out again. Change both together, or
// expect_refused looks there for a password that was not sent.
constexpr std::string_view password = "hunter2secret";

// The expected words are matched as a part of the refusal, so a caller leaves out whatever the
// server adds after them. EXPECT rather than ASSERT lets one bad report show each rule it breaks.
void expect_refused(const open_report& r, std::string_view says) {
    EXPECT_EQ(r.outcome, open_outcome::refused);
    EXPECT_NE(r.refusal.find(says), std::string::npos) << r.refusal;
    EXPECT_EQ(r.refusal.find('\n'), std::string::npos) << r.refusal;
    EXPECT_EQ(r.refusal.find(password), std::string::npos) << r.refusal;
}

// The store is local and is destroyed before the caller sees the report, so SQL that follows in a
// test runs beside no store from this call.
open_report open_with(const std::string& conninfo) {
    pg_store store(conninfo);
    return store.open();
}

// Tables anywhere but the railway's own schema: another program's, or an older desk's.
[[nodiscard]] long long foreign_table_count(scratch_database& db) {
    return db
        .sql(
            "SELECT count(*) FROM pg_tables WHERE schemaname NOT IN ('railway', 'pg_catalog',"
            " 'information_schema')")
        .integer(0, 0)
        .value_or(-1);
}

[[nodiscard]] long long railway_table_count(scratch_database& db) {
    return db.sql("SELECT count(*) FROM pg_tables WHERE schemaname = 'railway'")
        .integer(0, 0)
        .value_or(-1);
}

TEST(pg_refusal_test, a_connection_string_that_does_not_parse) {
    // Nothing here needs a server: the string is refused before any connection.
    for (const std::string text : {"host=localhost port", "password=hunter2secret host='open",
                                   "postgresql://[::1:5432/db?password=hunter2secret"})
        expect_refused(open_with(text), "connection string cannot be read: ");
    expect_refused(open_with("hots=db password=hunter2secret"),
                   "connection string cannot be read: invalid connection option \"hots\"");
}

// A mistyped URI is not sent to a server as a database name, where it would come back, with
// its password, in the server's "does not exist".
TEST(pg_refusal_test, a_mistyped_uri_is_not_taken_for_a_database_name) {
    for (const std::string text :
         {"postgresql:/clerk:hunter2secret@db/railway",
          "postgresq://clerk:hunter2secret@db/railway", "postgres:clerk:hunter2secret@db"}) {
        expect_refused(open_with(text), "is neither a URI (postgresql://...) nor key=value pairs");
        pg_store checker(text);
        const std::vector<std::string> lines = checker.check_invariants();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("is neither a URI"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find(password), std::string::npos) << lines[0];
    }
}

TEST(pg_refusal_test, a_plain_name_is_taken_as_the_database_name) {
    const temp_dir nowhere;
    ::setenv("PGHOST", nowhere.str().c_str(), 1);
    const open_report r = open_with("railwaydb");
    ::unsetenv("PGHOST");
    expect_refused(r, "Cannot connect to the database railwaydb on host " + nowhere.str() +
                          " port 5432: connection to server on socket");
}

// The host and port libpq tried, and its own lines, the hint included.
TEST(pg_refusal_test, a_server_that_is_not_there) {
    const temp_dir nowhere;
    const std::string conninfo =
        "host=" + nowhere.str() +
        " port=5999 dbname=railway user=clerk password=" + std::string(password);
    const open_report r = open_with(conninfo);
    expect_refused(r, "Cannot connect to the database railway on host " + nowhere.str() +
                          " port 5999: connection to server on socket \"" + nowhere.str() +
                          "/.s.PGSQL.5999\" failed: No such file or directory. Is the server"
                          " running locally and accepting connections on that socket?");
}

// Whatever the shape of the string, the line and the name of the store hold no password: also
// where the server itself repeats what it was given.
TEST(pg_refusal_test, no_line_holds_the_password) {
    const temp_dir nowhere;
    const std::string at = nowhere.str();
    std::vector<std::string> shapes = {
        "host=" + at + " port=5999 dbname=railway password=hunter2secret",
        "host=" + at +
            " port=5999 password='hunter2secret' dbname='postgresql://u:hunter2secret@h/d'",
        "postgresql://clerk:hunter2secret@/railway?host=" + at + "&port=5999",
        "postgresql:///railway?host=" + at + "&port=5999&password=hunter2secret",
        "postgresql://clerk:hunter2secret%zz@db/railway",
        "postgresql://clerk:hunter2secret@[::1/railway",
    };
    if (!test_server().empty())
        shapes.push_back(test_server() + " dbname='postgresql://u:hunter2secret@h/d'");
    for (const std::string& conninfo : shapes) {
        pg_store store(conninfo);
        const open_report r = store.open();
        EXPECT_EQ(r.outcome, open_outcome::refused) << conninfo;
        EXPECT_EQ(r.refusal.find(password), std::string::npos) << r.refusal;
        EXPECT_EQ(store.where().find(password), std::string::npos) << store.where();
        for (const std::string& line : store.check_invariants())
            EXPECT_EQ(line.find(password), std::string::npos) << line;
    }
}

TEST(pg_refusal_test, a_server_that_refuses_the_user) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    const open_report r =
        open_with(db.conninfo_as("nosuchclerk") + " password=" + std::string(password));
    expect_refused(r, "Cannot connect to the database " + db.name() + " on host ");
    EXPECT_NE(r.refusal.find("nosuchclerk"), std::string::npos) << r.refusal;
    EXPECT_EQ(railway_table_count(db), 0);
}

// Tables of the same names in another schema are another program's: the desk keeps to its
// own schema and never reads or writes them.
TEST(pg_refusal_test, another_programs_tables_of_the_same_names_are_never_touched) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    db.sql("CREATE TABLE public.accounts (name text PRIMARY KEY, verifier text)");
    db.sql("CREATE TABLE public.bookings (pnr bigint, user_name text)");
    db.sql("CREATE TABLE public.trains (train_no integer, cmpt integer)");
    db.sql("INSERT INTO public.accounts VALUES ('theirs1', 'x')");
    pg_store store(db.conninfo());
    const open_report r = store.open();
    ASSERT_NE(r.outcome, open_outcome::refused) << r.refusal;
    EXPECT_EQ(store.create_account("alice123", "$tok"), create_result::created);
    EXPECT_EQ(db.sql("SELECT name FROM public.accounts").text(0, 0), "theirs1");
    EXPECT_EQ(db.sql("SELECT count(*) FROM public.accounts").integer(0, 0), 1);
    EXPECT_EQ(db.sql("SELECT count(*) FROM railway.accounts").integer(0, 0), 1);
    EXPECT_EQ(*store.verifier_of("alice123"), "$tok");
    EXPECT_EQ(store.verifier_of("theirs1").failure().kind, io_error_kind::not_found);
    EXPECT_EQ(store.check_invariants(), std::vector<std::string>{});
}

TEST(pg_refusal_test, a_railway_schema_of_another_program_is_refused) {
    RAILWAY_NEED_PG_SERVER();
    const std::string_view tables[] = {
        "CREATE TABLE railway.timetable (id integer)",
        // Our names, but no version row that says they are ours.
        "CREATE TABLE railway.schema_version (version integer)",
    };
    for (const std::string_view sql : tables) {
        scratch_database db;
        db.sql("CREATE SCHEMA railway");
        db.sql(sql);
        expect_refused(open_with(db.conninfo()),
                       "holds tables of another program in schema railway");
        EXPECT_EQ(railway_table_count(db), 1) << "nothing was made beside them";
    }
}

TEST(pg_refusal_test, the_railway_tables_beside_another_programs) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    db.sql("CREATE SCHEMA billing");
    db.sql("CREATE TABLE billing.invoices (id integer)");
    db.sql("CREATE TABLE public.customers (id integer)");
    ASSERT_EQ(open_with(db.conninfo()).notes.size(), 1u);
    const open_report again = open_with(db.conninfo());
    EXPECT_EQ(again.outcome, open_outcome::later_run) << again.refusal;
    EXPECT_TRUE(again.notes.empty());
    EXPECT_EQ(foreign_table_count(db), 2);
}

TEST(pg_refusal_test, a_schema_of_a_newer_version) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    ASSERT_EQ(open_with(db.conninfo()).notes.size(), 1u);
    db.sql("UPDATE schema_version SET version = 6");
    expect_refused(open_with(db.conninfo()), "of a newer version (6); this desk reads version 5");
    EXPECT_EQ(db.sql("SELECT version FROM schema_version").integer(0, 0), 6);
}

// Roles belong to the whole server; this one goes when the test does.
class scratch_role {
  public:
    explicit scratch_role(const scratch_database& db)
        : name_(db.name() + "_clerk"), server_(test_server(), {}) {
        // Throwing here skips the destructor, which is right because no role has been made yet.
        if (!server_.connect()) throw std::runtime_error(server_.error());
        (void)server_.exec("CREATE ROLE " + server_.quote_identifier(name_) + " LOGIN");
    }
    // The body runs before the members are destroyed, so the connection is still there for the
    // DROP. IF EXISTS covers a CREATE ROLE that failed, since its result is ignored.
    ~scratch_role() {
        (void)server_.exec("DROP ROLE IF EXISTS " + server_.quote_identifier(name_));
    }
    [[nodiscard]] const std::string& name() const { return name_; }

  private:
    std::string name_;
    pg::connection server_;
};

// The statements a refusal asks for, as an administrator would copy them: after "for ".
std::string asked_for(const std::string& refusal) {
    const std::size_t from = refusal.rfind(" for GRANT ");
    if (from == std::string::npos || !refusal.ends_with(".")) return {};
    return refusal.substr(from + 5, refusal.size() - from - 6);
}

class pg_roles_test : public ::testing::Test {
  protected:
    void SetUp() override {
        RAILWAY_NEED_PG_SERVER();
        db.emplace();
        role.emplace(*db);
    }
    void TearDown() override {
        db.reset();
        role.reset();
    }
    // Runs what the refusal asked for, as the owner (the test server's superuser).
    void grant_what_is_asked(const std::string& refusal) {
        const std::string grants = asked_for(refusal);
        ASSERT_FALSE(grants.empty()) << refusal;
        for (std::size_t at = 0; at < grants.size();) {
            const std::size_t end = std::min(grants.find("; ", at), grants.size());
            db->sql(grants.substr(at, end - at));
            at = end + 2;
        }
    }
    [[nodiscard]] std::string as_clerk() const { return db->conninfo_as(role->name()); }

    std::optional<scratch_database> db;
    std::optional<scratch_role> role;
};

// PostgreSQL 15 gives nobody CREATE on schema public; the desk needs none, only the right to
// make its own schema, which the database's owner has.
TEST_F(pg_roles_test, the_owner_of_the_database_needs_no_grant) {
    db->sql("ALTER DATABASE " + db->admin().quote_identifier(db->name()) + " OWNER TO " +
            db->admin().quote_identifier(role->name()));
    const open_report r = open_with(as_clerk());
    EXPECT_NE(r.outcome, open_outcome::refused) << r.refusal;
    EXPECT_EQ(railway_table_count(*db), 5);
}

// What the line asks for is enough: granted as written, the same role starts.
TEST_F(pg_roles_test, a_role_that_may_not_make_the_tables_is_told_what_to_ask_for) {
    const open_report r = open_with(as_clerk());
    expect_refused(r, "Role " + role->name() + " may not make the railway tables in the database " +
                          db->name() + " on host ");
    EXPECT_NE(r.refusal.find("ask the database's owner (role railway_test)"), std::string::npos)
        << r.refusal;
    EXPECT_EQ(railway_table_count(*db), 0) << "all or nothing";
    grant_what_is_asked(r.refusal);
    const open_report again = open_with(as_clerk());
    EXPECT_NE(again.outcome, open_outcome::refused) << again.refusal;
}

// Tables the owner made, and a clerk with no rights on them yet: refused before any write, and
// with the data rights the line names (no more) the clerk's desk works.
TEST_F(pg_roles_test, a_clerk_needs_only_the_data_rights_it_is_told) {
    ASSERT_EQ(open_with(db->conninfo()).notes.size(), 1u);
    const open_report r = open_with(as_clerk());
    expect_refused(r, "Role " + role->name() + " may not write the railway tables in the database");
    EXPECT_NE(r.refusal.find("ask their owner (role railway_test)"), std::string::npos)
        << r.refusal;
    grant_what_is_asked(r.refusal);
    pg_store clerk(as_clerk());
    const open_report opened = clerk.open();
    ASSERT_NE(opened.outcome, open_outcome::refused) << opened.refusal;
    ASSERT_EQ(clerk.create_account("alice123", "$tok"), create_result::created);
    const booking_result b =
        clerk.book({"alice123", station_id{2}, station_id{9}, train_id{0}, compartment::ac1});
    EXPECT_EQ(b.status, op_status::done);
    EXPECT_EQ(clerk.cancel("alice123", b.p).status, op_status::done);
    EXPECT_EQ(clerk.check_invariants(), std::vector<std::string>{});
}

// Version 3's functions do the same work as this version's: a clerk who may create in the
// schema but does not own them uses them as they are, and the version stays.
TEST_F(pg_roles_test, a_clerk_who_may_not_replace_the_functions_of_version_3_uses_them) {
    ASSERT_EQ(open_with(db->conninfo()).notes.size(), 1u);
    grant_what_is_asked(open_with(as_clerk()).refusal);
    db->sql("GRANT CREATE ON SCHEMA railway TO " + db->admin().quote_identifier(role->name()));
    db->sql("UPDATE railway.schema_version SET version = 3");
    pg_store clerk(as_clerk());
    const open_report opened = clerk.open();
    ASSERT_NE(opened.outcome, open_outcome::refused) << opened.refusal;
    EXPECT_EQ(opened.notes, std::vector<std::string>{});
    ASSERT_EQ(clerk.create_account("alice123", "$tok"), create_result::created);
    const booking_result b =
        clerk.book({"alice123", station_id{2}, station_id{9}, train_id{0}, compartment::ac1});
    EXPECT_EQ(b.status, op_status::done);
    EXPECT_EQ(b.p.seatno, 1);
    EXPECT_EQ(clerk.cancel("alice123", b.p).status, op_status::done);
    EXPECT_EQ(clerk.check_invariants(), std::vector<std::string>{});
    EXPECT_EQ(db->sql("SELECT version FROM railway.schema_version").integer(0, 0), 3);
}

// A role that may not write the record that makes the log flush at once: a booking is still
// told done, once the desk has found it on a new connection, where looking waits for the flush.
TEST_F(pg_roles_test, a_clerk_who_may_not_hurry_the_flush_is_told_what_was_done) {
    ASSERT_EQ(open_with(db->conninfo()).notes.size(), 1u);
    grant_what_is_asked(open_with(as_clerk()).refusal);
    (void)db->sql(
        "REVOKE EXECUTE ON FUNCTION pg_logical_emit_message(boolean, text, text)"
        " FROM PUBLIC");
    pg_store clerk(as_clerk());
    ASSERT_NE(clerk.open().outcome, open_outcome::refused);
    ASSERT_EQ(clerk.create_account("alice123", "$tok"), create_result::created);
    const booking_result b =
        clerk.book({"alice123", station_id{2}, station_id{9}, train_id{0}, compartment::ac1});
    EXPECT_EQ(b.status, op_status::done);
    EXPECT_EQ(db->sql("SELECT count(*) FROM railway.bookings").integer(0, 0), 1);
    EXPECT_EQ(clerk.check_invariants(), std::vector<std::string>{});
}

// A session whose transactions are read-only would start and then fail every write with a
// message that says nothing; it is refused at the start instead.
TEST_F(pg_roles_test, a_session_that_cannot_write_is_refused_at_the_start) {
    ASSERT_EQ(open_with(db->conninfo()).notes.size(), 1u);
    grant_what_is_asked(
        "x for GRANT USAGE ON SCHEMA railway TO " + role->name() +
        "; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA railway TO " +
        role->name() + "; GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA railway TO " +
        role->name() + ".");
    const std::string quoted_role = db->admin().quote_identifier(role->name());
    const std::string quoted_db = db->admin().quote_identifier(db->name());
    const std::string settings[] = {
        "ALTER ROLE " + quoted_role + " SET default_transaction_read_only = on",
        "ALTER DATABASE " + quoted_db + " SET default_transaction_read_only = on",
    };
    for (const std::string& setting : settings) {
        db->sql(setting);
        expect_refused(open_with(as_clerk()),
                       "takes no writes from role " + role->name() +
                           " (its transactions are read-only: default_transaction_read_only)");
        db->sql(setting.substr(0, setting.find(" SET ")) + " RESET default_transaction_read_only");
    }
    EXPECT_NE(open_with(as_clerk()).outcome, open_outcome::refused);
}

TEST(pg_refusal_test, two_desks_starting_at_once_make_the_tables_once) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    // Sized before the threads start, so that each thread writes to its own element and no
    // reference moves.
    std::vector<open_report> reports(6);
    std::vector<std::thread> desks;
    for (open_report& r : reports) desks.emplace_back([&] { r = open_with(db.conninfo()); });
    for (std::thread& t : desks) t.join();
    // The desk that makes the tables returns one note and the others none, so the sum is 1. Two
    // desks both making them would give 2.
    std::size_t first = 0;
    for (const open_report& r : reports) {
        EXPECT_NE(r.outcome, open_outcome::refused) << r.refusal;
        first += r.notes.size();
    }
    EXPECT_EQ(first, 1);
}

}  // namespace
}  // namespace railway::testing
