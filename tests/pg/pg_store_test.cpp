// The database store through the interface the screens use: accounts, seats, the waiting list,
// promotion and the PNR sequence, each on a fresh database of its own.
#include "store/pg/pg_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "store/pg/pg_schema.hpp"
#include "support/listed_booking.hpp"
#include "support/pg_scratch.hpp"
#include "support/stored_booking.hpp"

namespace railway::testing {
namespace {

// The database stores train numbers, not these indexes: train0 appears in the SQL below as 12674
// and train5 as 12684.
constexpr train_id train0{0};
constexpr train_id train5{5};

// The stations are fixed at 2 and 9, which is why expected bookings and hand-written rows below
// carry that pair.
booking_request request(std::string_view user, train_id t, compartment c) {
    return {user, station_id{2}, station_id{9}, t, c};
}

class pg_store_test : public pg_store_fixture {
  protected:
    void sign_up(std::string_view user) {
        // ASSERT in a helper leaves the helper, not the test that called it, so a failed sign-up
        // is reported and the test goes on.
        ASSERT_EQ(store->create_account(user, "$argon2id$token"), create_result::created);
    }
    // A place on the waiting list also counts as done, so callers that need a seat, or need to
    // wait, check the status or seat of the returned booking themselves. EXPECT is used because
    // ASSERT cannot stand in a function that returns a value.
    passenger book(std::string_view user, train_id t, compartment c) {
        const booking_result r = store->book(request(user, t, c));
        EXPECT_EQ(r.status, op_status::done);
        return r.p;
    }
};

TEST_F(pg_store_test, an_empty_database_is_made_ready_once) {
    EXPECT_EQ(opened.outcome, open_outcome::later_run);
    EXPECT_EQ(opened.notes,
              std::vector<std::string>{"Made the railway tables in the database " + db->name() +
                                       " on host " + server_host() + "."});
    pg_store second(db->conninfo());
    const open_report again = second.open();
    EXPECT_EQ(again.outcome, open_outcome::later_run) << again.refusal;
    EXPECT_TRUE(again.notes.empty());
    EXPECT_EQ(db->sql("SELECT version, program FROM railway.schema_version").integer(0, 0),
              pg::schema_version);
    EXPECT_EQ(db->sql("SELECT program FROM railway.schema_version").text(0, 0), "railway-desk");
    EXPECT_EQ(db->sql("SELECT count(*) FROM trains").integer(0, 0), train_count * 4);
}

// Names have 6 to 16 letters or digits. Of the bad ones, "short" has 5 characters and
// "seventeenletters1" has 17, one step outside each limit; the other two have a fitting length but
// hold a blank or a dash.
TEST_F(pg_store_test, sign_up_by_the_primary_key) {
    EXPECT_FALSE(*store->account_exists("alice1"));
    EXPECT_EQ(store->create_account("alice1", "$tok1"), create_result::created);
    EXPECT_TRUE(*store->account_exists("alice1"));
    // A second store on the same database stands for another desk, so the refusal of the name has
    // to come from shared data and not from something the first store remembers.
    pg_store other_desk(db->conninfo());
    ASSERT_NE(other_desk.open().outcome, open_outcome::refused);
    EXPECT_EQ(other_desk.create_account("alice1", "$tok2"), create_result::exists);
    EXPECT_EQ(*store->verifier_of("alice1"), "$tok1") << "an account that exists is never replaced";
    EXPECT_EQ(store->verifier_of("nobody1").failure().kind, io_error_kind::not_found);
    // The database keeps to the name rules whichever program writes.
    for (const std::string_view bad : {"short", "seventeenletters1", "with space", "dash-dash"})
        EXPECT_EQ(store->create_account(bad, "$tok"), create_result::failed) << bad;
}

TEST_F(pg_store_test, bookings_take_pnrs_in_order_and_the_lowest_free_seat) {
    sign_up("alice1");
    sign_up("bobby22");
    const passenger a = book("alice1", train5, compartment::nonac1);
    EXPECT_EQ(a, stored_booking(first_pnr, 12684, 3, {2, 9}, 'c', 1));
    const passenger b = book("bobby22", train5, compartment::nonac1);
    EXPECT_EQ(b.PNR, first_pnr + 1);
    EXPECT_EQ(b.seatno, 2);
    const passenger c = book("alice1", train5, compartment::ac1);
    EXPECT_EQ(c.seatno, 1) << "each compartment counts its own seats";
    EXPECT_EQ(*store->bookings_of("alice1"), (std::vector<passenger>{a, c}));

    // Seat 1 given back with nobody waiting: the next booking takes it, never a held seat.
    ASSERT_EQ(store->cancel("alice1", a).status, op_status::done);
    const passenger d = book("bobby22", train5, compartment::nonac1);
    EXPECT_EQ(d.seatno, 1);
    EXPECT_EQ(d.PNR, first_pnr + 3) << "a PNR is never given out again";
}

TEST_F(pg_store_test, a_full_compartment_puts_the_booking_on_the_waiting_list) {
    sign_up("alice1");
    for (int seat = 1; seat <= compartment_seats; ++seat) {
        EXPECT_FALSE(*store->compartment_full(train0, compartment::ac2));
        EXPECT_EQ(book("alice1", train0, compartment::ac2).seatno, seat);
    }
    EXPECT_TRUE(*store->compartment_full(train0, compartment::ac2));
    EXPECT_FALSE(*store->compartment_full(train0, compartment::ac1));
    const passenger w = book("alice1", train0, compartment::ac2);
    EXPECT_EQ(w.status, status_waiting);
    EXPECT_EQ(w.seatno, 0);
    EXPECT_EQ(w.cmpt.id(), compartment::ac2);
    EXPECT_EQ(w.PNR, first_pnr + compartment_seats);
}

TEST_F(pg_store_test, a_cancelled_seat_goes_to_the_first_waiting_for_that_compartment) {
    for (const auto* u : {"holder1", "waitsthree", "waitsone1", "waitsone2"}) sign_up(u);
    std::vector<passenger> held;
    for (int i = 0; i < compartment_seats; ++i) {
        held.push_back(book("holder1", train0, compartment::ac1));
        book("holder1", train0, compartment::nonac1);
    }
    const passenger w3 = book("waitsthree", train0, compartment::nonac1);
    const passenger w1 = book("waitsone1", train0, compartment::ac1);
    const passenger w2 = book("waitsone2", train0, compartment::ac1);
    ASSERT_EQ(w1.status, status_waiting);

    const cancel_result c = store->cancel("holder1", held[6]);
    ASSERT_EQ(c.status, op_status::done);
    EXPECT_EQ(c.cancelled, held[6]);
    // The first entry waits for another compartment and keeps its place.
    EXPECT_EQ(store->bookings_of("waitsthree")->front(), w3);
    passenger promoted = w1;
    promoted.status = status_confirmed;
    promoted.seatno = 7;
    EXPECT_EQ(*store->bookings_of("waitsone1"), std::vector<passenger>{promoted});
    EXPECT_EQ(store->bookings_of("waitsone2")->front(), w2);
    EXPECT_TRUE(*store->compartment_full(train0, compartment::ac1));

    // A waiting booking cancelled leaves the list and promotes nobody.
    ASSERT_EQ(store->cancel("waitsone2", w2).status, op_status::done);
    EXPECT_TRUE(store->bookings_of("waitsone2")->empty());
    EXPECT_EQ(store->bookings_of("waitsthree")->front(), w3);
}

TEST_F(pg_store_test, a_cancellation_names_a_booking_of_that_user) {
    sign_up("alice1");
    sign_up("bobby22");
    const passenger a = book("alice1", train0, compartment::ac1);
    EXPECT_EQ(store->cancel("bobby22", a).status, op_status::failed);
    EXPECT_EQ(store->cancel("alice1", listed(*store, "alice1", a.PNR + 100)).status,
              op_status::failed);
    ASSERT_EQ(store->cancel("alice1", a).status, op_status::done);
    EXPECT_EQ(store->cancel("alice1", a).status, op_status::failed) << "only once";
}

TEST_F(pg_store_test, the_pnr_sequence_ends_without_wrapping) {
    sign_up("alice1");
    // With false as its last argument, setval makes the next nextval return this very number,
    // which is 2^63 - 2. The booking below gets it, and pnr_exhausted, one higher, is not given
    // out as a PNR.
    db->sql("SELECT setval('pnr_seq', 9223372036854775806, false)");
    EXPECT_EQ(book("alice1", train0, compartment::ac1).PNR, pnr_exhausted - 1);
    const booking_result r = store->book(request("alice1", train0, compartment::ac1));
    EXPECT_EQ(r.status, op_status::no_pnr_left);
    // The booking that found no PNR left no row behind.
    EXPECT_EQ(store->bookings_of("alice1")->size(), 1u);
}

// A database left by a desk of version 2: the same tables, without the functions and the
// request ids, which the next start adds, keeping every booking.
TEST_F(pg_store_test, tables_of_version_2_are_brought_up_to_date_at_the_next_start) {
    sign_up("alice1");
    const passenger a = book("alice1", train0, compartment::ac1);
    for (const char* sql :
         {"DROP FUNCTION railway_start(), railway_book(text, integer, integer, integer, integer,"
          " boolean, uuid), railway_cancel(text, bigint, uuid), railway_sign_up(text, text, uuid),"
          " railway_abandon(uuid), railway_serve(integer, integer),"
          " railway_free_seat(integer, integer), railway_lock_compartment(integer, integer),"
          " railway_share_compartment(integer, integer), railway_book_at_once(text, integer,"
          " integer, integer, integer, uuid)",
          "DROP TABLE abandoned_requests", "ALTER TABLE bookings DROP COLUMN request_id",
          "UPDATE schema_version SET version = 2"})
        db->sql(sql);
    pg_store next(db->conninfo());
    const open_report r = next.open();
    EXPECT_EQ(r.notes,
              std::vector<std::string>{"Brought the railway tables in the database " + db->name() +
                                       " on host " + server_host() + " up to version 5."});
    EXPECT_EQ(*next.bookings_of("alice1"), std::vector<passenger>{a});
    EXPECT_EQ(next.book(request("alice1", train0, compartment::ac1)).p.seatno, 2);
    EXPECT_EQ(db->sql("SELECT version FROM schema_version").integer(0, 0), pg::schema_version);
}

// A database left by a desk of version 3: the same tables, with its functions, one of which is
// put back as that desk made it; the next start makes them over and keeps every booking.
TEST_F(pg_store_test, functions_of_version_3_are_made_over_at_the_next_start) {
    sign_up("alice1");
    const passenger a = book("alice1", train0, compartment::ac1);
    db->sql(
        "CREATE OR REPLACE FUNCTION railway_free_seat(t integer, c integer) RETURNS integer"
        " LANGUAGE sql STABLE SET search_path FROM CURRENT AS $$"
        " SELECT min(s) FROM generate_series(1, 60) s WHERE NOT EXISTS (SELECT 1 FROM bookings b"
        " WHERE b.train_no = t AND b.cmpt = c AND b.status = 'c' AND b.seat = s) $$");
    db->sql("UPDATE schema_version SET version = 3");
    pg_store next(db->conninfo());
    EXPECT_EQ(next.open().notes,
              std::vector<std::string>{"Brought the railway tables in the database " + db->name() +
                                       " on host " + server_host() + " up to version 5."});
    EXPECT_EQ(db->sql("SELECT l.lanname FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang"
                      " WHERE p.oid = 'railway_free_seat(integer, integer)'::regprocedure")
                  .text(0, 0),
              "plpgsql");
    EXPECT_EQ(*next.bookings_of("alice1"), std::vector<passenger>{a});
    EXPECT_EQ(next.book(request("alice1", train0, compartment::ac1)).p.seatno, 2);
    EXPECT_EQ(db->sql("SELECT version FROM schema_version").integer(0, 0), pg::schema_version);
    EXPECT_TRUE(pg_store(db->conninfo()).open().notes.empty()) << "nothing more to bring up";
}

// A database left by a desk of version 4, whose functions took the compartment alone for every
// change: the next start makes over the functions, adds those that share it, and keeps every
// booking.
TEST_F(pg_store_test, functions_of_version_4_are_made_over_at_the_next_start) {
    sign_up("alice1");
    const passenger a = book("alice1", train0, compartment::ac1);
    db->sql(
        "DROP FUNCTION railway_book_at_once(text, integer, integer, integer, integer, uuid),"
        " railway_share_compartment(integer, integer),"
        " railway_lock_compartment(integer, integer)");
    db->sql("UPDATE schema_version SET version = 4");
    pg_store next(db->conninfo());
    EXPECT_EQ(next.open().notes,
              std::vector<std::string>{"Brought the railway tables in the database " + db->name() +
                                       " on host " + server_host() + " up to version 5."});
    EXPECT_EQ(*next.bookings_of("alice1"), std::vector<passenger>{a});
    EXPECT_EQ(next.book(request("alice1", train0, compartment::ac1)).p.seatno, 2);
    EXPECT_EQ(db->sql("SELECT version FROM schema_version").integer(0, 0), pg::schema_version);
}

TEST_F(pg_store_test, every_start_sets_the_pnr_sequence_above_every_pnr_in_use) {
    sign_up("alice1");
    for (int i = 0; i < 3; ++i) book("alice1", train0, compartment::ac1);
    // Lowered by hand, or by a restore of an older dump.
    db->sql("SELECT setval('pnr_seq', $1, false)", {std::to_string(first_pnr)});
    pg_store restarted(db->conninfo());
    const open_report again = restarted.open();
    EXPECT_EQ(again.notes, std::vector<std::string>{"Repaired the PNR counter from the bookings."});
    const booking_result r = restarted.book(request("alice1", train0, compartment::ac1));
    EXPECT_EQ(r.status, op_status::done);
    EXPECT_EQ(r.p.PNR, first_pnr + 3) << "never a PNR that is in use";
    EXPECT_TRUE(pg_store(db->conninfo()).open().notes.empty()) << "nothing more to repair";
}

// What must never happen is refused by the database, whoever writes.
TEST_F(pg_store_test, the_database_refuses_what_must_never_happen) {
    sign_up("alice1");
    book("alice1", train0, compartment::ac1);
    struct bad_row {
        const char* why;
        const char* values;
    };
    // The values are PNR, user, train number, two stations, compartment, seat and status. PNRs 1
    // to 9 do not clash with the booking above; the last row repeats its PNR, first_pnr, but on
    // another train where seat 1 is free, so the seat rule cannot be what stops it.
    const bad_row rows[] = {
        {"a confirmed seat held twice", "(1, 'alice1', 12674, 2, 9, 1, 1, 'c')"},
        {"seat 61", "(2, 'alice1', 12674, 2, 9, 1, 61, 'c')"},
        {"seat 0 confirmed", "(3, 'alice1', 12674, 2, 9, 1, 0, 'c')"},
        {"a seat while waiting", "(4, 'alice1', 12674, 2, 9, 1, 5, 'w')"},
        {"compartment 5", "(5, 'alice1', 12674, 2, 9, 5, 1, 'c')"},
        {"compartment 0", "(6, 'alice1', 12674, 2, 9, 0, 0, 'w')"},
        {"a train that is not", "(7, 'alice1', 12675, 2, 9, 1, 2, 'c')"},
        {"a status that is not", "(8, 'alice1', 12674, 2, 9, 1, 2, 'x')"},
        {"no such account", "(9, 'nobody1', 12674, 2, 9, 1, 2, 'c')"},
        {"the same PNR again", "(1000000000, 'alice1', 12676, 2, 9, 1, 1, 'c')"},
    };
    pg::connection& c = db->admin();
    for (const bad_row& r : rows) {
        const pg::rows res = c.exec(std::string("INSERT INTO bookings VALUES ") + r.values);
        EXPECT_FALSE(res.ok()) << r.why;
    }
    // The second of these has a good name but a blank in its verifier, which must be a single
    // word.
    EXPECT_FALSE(c.exec("INSERT INTO accounts VALUES ('bad name', 'tok')").ok());
    EXPECT_FALSE(c.exec("INSERT INTO accounts VALUES ('goodname1', 'two words')").ok());
}

// The check finds each kind of breakage that the database's own rules do not stop, once they
// are taken away.
TEST_F(pg_store_test, the_check_names_what_breaks_the_rules) {
    sign_up("alice1");
    const passenger a = book("alice1", train0, compartment::ac1);
    db->sql("DROP INDEX bookings_seat_held_once");
    struct breakage {
        const char* sql;
        const char* says;
    };
    const breakage cases[] = {
        {"INSERT INTO bookings VALUES (nextval('pnr_seq'), 'alice1', 12674, 2, 9, 1, 1, 'c')",
         "Two confirmed bookings hold train, compartment and seat 12674 1 1."},
        {"INSERT INTO bookings VALUES (nextval('pnr_seq'), 'alice1', 12676, 2, 9, 3, 0, 'w')",
         "Train 12676: compartment 3 has a free seat while someone waits for it."},
        {"SELECT setval('pnr_seq', 1000000001, false)",
         "PNR 1000000002 is not below the counter 1000000001."},
    };
    std::vector<std::string> expected = {"index missing: bookings_seat_held_once"};
    for (const breakage& b : cases) {
        db->sql(b.sql);
        expected.push_back(b.says);
        // In the rule book's order, which is not the order they were broken in.
        std::vector<std::string> found = store->check_invariants();
        std::ranges::sort(found);
        std::vector<std::string> sorted = expected;
        std::ranges::sort(sorted);
        EXPECT_EQ(found, sorted) << b.sql;
    }
    // Put right again, so that the fixture's own check at the end holds.
    db->sql("DELETE FROM bookings WHERE pnr <> $1", {std::to_string(a.PNR)});
    db->sql("SELECT setval('pnr_seq', 1000000700, false)");
    db->sql(
        "CREATE UNIQUE INDEX bookings_seat_held_once ON bookings (train_no, cmpt, seat)"
        " WHERE status = 'c'");
}

// What the schema makes and an operator or another program took away, and what the tables'
// own rules would have stopped: each one line, never SQL.
TEST_F(pg_store_test, the_check_names_what_the_schema_no_longer_holds) {
    sign_up("alice1");
    struct damage {
        const char* sql;
        const char* says;
    };
    const damage cases[] = {
        {"DELETE FROM trains WHERE train_no = 12690 AND cmpt = 2",
         "compartment row missing (train, compartment): 12690 2"},
        {"ALTER TABLE accounts DROP CONSTRAINT accounts_name_check",
         "constraint missing: accounts_name_check"},
        {"DROP INDEX bookings_waiting", "index missing: bookings_waiting"},
        {"ALTER TABLE bookings ALTER COLUMN origin DROP NOT NULL",
         "NOT NULL missing: bookings.origin"},
        {"INSERT INTO accounts VALUES ('bad-name', '$tok')",
         "The account name \"bad-name\" is outside the rules."},
        {"INSERT INTO accounts VALUES (E'esc\\x1b[2Jname', '$tok')",
         "The account name \"esc\\x1b[2Jname\" is outside the rules."},
    };
    for (const damage& d : cases) db->sql(d.sql);
    const std::vector<std::string> found = store->check_invariants();
    for (const damage& d : cases)
        EXPECT_NE(std::find(found.begin(), found.end(), d.says), found.end())
            << d.says << " in:\n"
            << ::testing::PrintToString(found);
    EXPECT_EQ(found.size(), std::size(cases));

    // Put right again, so that the fixture's own check at the end holds.
    db->sql("DELETE FROM accounts WHERE name <> 'alice1'");
    db->sql("INSERT INTO trains VALUES (12690, 2)");
    db->sql(
        "ALTER TABLE accounts ADD CONSTRAINT accounts_name_check CHECK (name ~ "
        "'^[A-Za-z0-9]{6,16}$')");
    db->sql("CREATE INDEX bookings_waiting ON bookings (train_no, cmpt, pnr) WHERE status = 'w'");
    db->sql("ALTER TABLE bookings ALTER COLUMN origin SET NOT NULL");
}

TEST_F(pg_store_test, the_check_refuses_a_newer_schema_and_reads_nothing_of_it) {
    db->sql("UPDATE schema_version SET version = 6");
    const std::vector<std::string> found = store->check_invariants();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(
        found[0].find("holds railway data of a newer version (6); this desk reads version 5."),
        std::string::npos)
        << found[0];
    db->sql("UPDATE schema_version SET version = 4");
}

TEST(pg_store_check, an_empty_database_has_no_railway_tables) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    pg_store checker(db.conninfo());
    EXPECT_EQ(checker.check_invariants(),
              std::vector<std::string>{"There are no railway tables in the database " + db.name() +
                                       " on host " + server_host() + "."});
    EXPECT_EQ(db.sql("SELECT count(*) FROM pg_namespace WHERE nspname = 'railway'").integer(0, 0),
              0)
        << "a check makes nothing";
}

TEST_F(pg_store_test, desks_booking_at_once_never_share_a_seat) {
    constexpr int desks = 8;
    constexpr int each = 12;
    for (int i = 0; i < desks; ++i) sign_up("desk" + std::to_string(100 + i));
    std::vector<std::vector<passenger>> made(desks);
    std::vector<std::thread> threads;
    for (int i = 0; i < desks; ++i)
        threads.emplace_back([&, i] {
            pg_store mine(db->conninfo());
            if (mine.open().outcome == open_outcome::refused) return;
            const std::string user = "desk" + std::to_string(100 + i);
            for (int k = 0; k < each; ++k) {
                const booking_result r = mine.book(request(user, train5, compartment::ac2));
                if (r.status != op_status::done) continue;
                made[i].push_back(r.p);
                // Every third booking is given back at once, which promotes the first waiting.
                if (k % 3 == 2 && mine.cancel(user, r.p).status == op_status::done)
                    made[i].pop_back();
            }
        });
    for (std::thread& t : threads) t.join();

    std::set<long long> pnrs;
    std::size_t kept = 0;
    for (const auto& m : made) {
        kept += m.size();
        for (const passenger& p : m) pnrs.insert(p.PNR);
    }
    EXPECT_EQ(kept, static_cast<std::size_t>(desks * each - desks * each / 3));
    EXPECT_EQ(pnrs.size(), kept);
    const pg::rows seats = db->sql(
        "SELECT count(*), count(DISTINCT seat), min(seat), max(seat) FROM bookings"
        " WHERE status = 'c'");
    EXPECT_EQ(seats.integer(0, 0), 60);
    EXPECT_EQ(seats.integer(0, 1), 60);
    EXPECT_EQ(seats.integer(0, 2), 1);
    EXPECT_EQ(seats.integer(0, 3), 60);
}

}  // namespace
}  // namespace railway::testing
