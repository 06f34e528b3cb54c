// A database an older desk made keeps its tables in schema public. The first desk that may
// moves them into the railway's schema, in one transaction, and says so; nothing is lost and
// the check finds every rule in place. Where it may not, nothing moves and the line says who
// may.
#include <gtest/gtest.h>

#include <optional>

#include "store/pg/pg_store.hpp"
#include "support/pg_scratch.hpp"

namespace railway::testing {
namespace {

// What an older desk made, word for word, in schema public.
constexpr std::string_view older_desk_tables[] = {
    "CREATE TABLE schema_version ( one boolean PRIMARY KEY DEFAULT true CHECK (one),"
    " version integer NOT NULL)",
    "CREATE TABLE accounts ( name text PRIMARY KEY CHECK (name ~ '^[A-Za-z0-9]{6,16}$'),"
    " verifier text NOT NULL CHECK (verifier ~ '^[^[:space:]]+$'))",
    "CREATE TABLE trains ( train_no integer NOT NULL CHECK (train_no BETWEEN 12674 AND 12696"
    " AND train_no % 2 = 0), cmpt integer NOT NULL CHECK (cmpt BETWEEN 1 AND 4),"
    " PRIMARY KEY (train_no, cmpt))",
    "CREATE SEQUENCE pnr_seq AS bigint MINVALUE 1000000000 MAXVALUE 9223372036854775806"
    " START WITH 1000000000 NO CYCLE",
    "CREATE TABLE bookings ( pnr bigint PRIMARY KEY CHECK (pnr >= 0), user_name text NOT NULL"
    " REFERENCES accounts (name), train_no integer NOT NULL, origin integer NOT NULL CHECK"
    " (origin BETWEEN 0 AND 33), destination integer NOT NULL CHECK (destination BETWEEN 0 AND"
    " 33), cmpt integer NOT NULL CHECK (cmpt BETWEEN 1 AND 4), seat integer NOT NULL, status"
    " \"char\" NOT NULL CHECK (status IN ('c', 'w')), FOREIGN KEY (train_no, cmpt) REFERENCES"
    " trains (train_no, cmpt), CHECK ((status = 'c' AND seat BETWEEN 1 AND 60) OR (status ="
    " 'w' AND seat = 0)))",
    "CREATE UNIQUE INDEX bookings_seat_held_once ON bookings (train_no, cmpt, seat)"
    " WHERE status = 'c'",
    "CREATE INDEX bookings_of_user ON bookings (user_name, pnr)",
    "CREATE INDEX bookings_waiting ON bookings (train_no, cmpt, pnr) WHERE status = 'w'",
    "INSERT INTO trains (train_no, cmpt) SELECT 12674 + 2 * t, c FROM generate_series(0, 11) t,"
    " generate_series(1, 4) c",
    "INSERT INTO schema_version (version) VALUES (1)",
    "INSERT INTO accounts VALUES ('alice123', '$argon2id$tok')",
    "INSERT INTO bookings VALUES (1000000000, 'alice123', 12674, 2, 9, 1, 1, 'c')",
    "INSERT INTO bookings VALUES (1000000001, 'alice123', 12680, 3, 7, 4, 1, 'c')",
    "SELECT setval('pnr_seq', 1000000002, false)",
};

// Starts each test from a database laid out as an older desk left it: four tables and a PNR
// sequence in schema public, with two bookings by alice123. The tests then open or check a
// pg_store on it and compare where the tables are afterwards with what the store reported.
class pg_older_layout_test : public ::testing::Test {
  protected:
    void SetUp() override {
        RAILWAY_NEED_PG_SERVER();
        db.emplace();
        // The older statements name their tables without a schema, so the search path decides
        // where they are made. It is set back afterwards for the unqualified names of later
        // statements; PostgreSQL accepts a schema in the path that does not exist yet.
        db->sql("SET search_path = public");
        for (const std::string_view sql : older_desk_tables) db->sql(sql);
        db->sql("SET search_path = railway");
    }

    // Counts ordinary tables, not sequences or indexes, so a full layout gives 4 although pnr_seq
    // belongs to it too. A count that can't be read becomes -1, which matches no expected number.
    [[nodiscard]] long long tables_in(std::string_view schema) {
        return db->sql("SELECT count(*) FROM pg_tables WHERE schemaname = $1", {schema})
            .integer(0, 0)
            .value_or(-1);
    }

    // Optional, so that nothing is created when the test is skipped for want of a server, and so
    // that a test can drop the database before its own end.
    std::optional<scratch_database> db;
};

TEST_F(pg_older_layout_test, the_first_desk_moves_the_tables_and_keeps_every_booking) {
    pg_store desk(db->conninfo());
    const open_report r = desk.open();
    ASSERT_NE(r.outcome, open_outcome::refused) << r.refusal;
    // Comparing the whole vector also proves that the move is the single thing reported.
    EXPECT_EQ(r.notes, std::vector<std::string>{"Moved the railway tables of the database " +
                                                db->name() + " on host " + server_host() +
                                                " from schema public into schema railway, where"
                                                " the desk now keeps them."});
    EXPECT_EQ(tables_in("public"), 0);
    EXPECT_EQ(tables_in("railway"), 4);
    const auto bookings = desk.bookings_of("alice123");
    ASSERT_TRUE(bookings);
    EXPECT_EQ(bookings->size(), 2u);
    // The answer depends on rows and sequence having moved together. Seat 1 of this compartment is
    // held by booking 1000000000, so the next is seat 2; the other old booking is on another
    // train. The sequence was set to 1000000002 with false, which makes that very number the next
    // one given out.
    const booking_result next =
        desk.book({"alice123", station_id{2}, station_id{9}, train_id{0}, compartment::ac1});
    EXPECT_EQ(next.status, op_status::done);
    EXPECT_EQ(next.p.PNR, 1000000002);
    EXPECT_EQ(next.p.seatno, 2);
    EXPECT_EQ(desk.check_invariants(), std::vector<std::string>{})
        << "every constraint and index came along";

    // With the tables already in their new place, a second desk finds an ordinary later run and
    // has no move to report.
    pg_store second(db->conninfo());
    const open_report again = second.open();
    EXPECT_EQ(again.outcome, open_outcome::later_run) << again.refusal;
    EXPECT_TRUE(again.notes.empty());
}

TEST_F(pg_older_layout_test, a_check_names_the_layout_and_changes_nothing) {
    pg_store checker(db->conninfo());
    // Called without open() first, since opening a desk is what would move the tables. The check
    // must answer with one line about the layout in place of a list of broken rules.
    const std::vector<std::string> lines = checker.check_invariants();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("holds the railway tables in schema public, where an older desk made"
                            " them; start a desk on it once to move them into schema railway."),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(tables_in("public"), 4);
}

// Another program's tables, or what is left of an older desk's: nothing is guessed.
TEST_F(pg_older_layout_test, only_some_of_the_tables_move_nowhere) {
    // No other table refers to bookings, so it can be dropped alone. That leaves three tables and
    // the sequence, which is why the refusal lists four names while the count below is 3.
    db->sql("DROP TABLE public.bookings");
    pg_store desk(db->conninfo());
    const open_report r = desk.open();
    EXPECT_EQ(r.outcome, open_outcome::refused);
    EXPECT_NE(r.refusal.find("holds some of the tables an older desk made in schema public"
                             " (accounts,pnr_seq,schema_version,trains), but not all of them"),
              std::string::npos)
        << r.refusal;
    EXPECT_EQ(tables_in("public"), 3);
    EXPECT_EQ(tables_in("railway"), 0);
}

TEST_F(pg_older_layout_test, a_role_that_may_not_move_them_is_told_who_may) {
    // Roles belong to the whole server, not to one database, so the name is built from the scratch
    // database's name to keep it from clashing with another run's.
    const std::string role = db->name() + "_clerk";
    // A connection of its own, because the role has to be dropped after the scratch database, and
    // db's connection is gone by then.
    pg::connection server(test_server(), {});
    ASSERT_TRUE(server.connect());
    const std::string quoted = server.quote_identifier(role);
    ASSERT_TRUE(server.exec("CREATE ROLE " + quoted + " LOGIN").ok());
    // The role may create a schema and, with the next grant, read and write the tables. What it
    // lacks is their ownership, which PostgreSQL asks for to move a table to another schema, so
    // the refusal is about that and not about a missing basic right.
    db->sql("GRANT CREATE ON DATABASE " + db->admin().quote_identifier(db->name()) + " TO " +
            quoted);
    db->sql("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + quoted);
    pg_store clerk(db->conninfo_as(role));
    const open_report r = clerk.open();
    EXPECT_EQ(r.outcome, open_outcome::refused);
    EXPECT_NE(r.refusal.find("role " + role +
                             " may not move them; start a desk on it once as their owner (role"
                             " railway_test) to move them into schema railway."),
              std::string::npos)
        << r.refusal;
    EXPECT_EQ(tables_in("public"), 4) << "nothing moved";
    // The role was allowed to create the schema, so finding none shows that the refused attempt
    // left nothing half done behind.
    EXPECT_EQ(db->sql("SELECT count(*) FROM pg_namespace WHERE nspname = 'railway'").integer(0, 0),
              0);
    // The order matters: PostgreSQL won't drop a role that still holds privileges, and these go
    // away with the database and its tables.
    db.reset();
    (void)server.exec("DROP ROLE " + quoted);
}

}  // namespace
}  // namespace railway::testing
