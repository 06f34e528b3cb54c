#include "store/pg/pg_routines.hpp"

#include <array>

namespace railway::pg {

namespace {

// Every function reads and writes the tables of the schema it was made in, whoever calls it;
// the helpers that only the others call by the caller's search_path.
// A booking and a cancellation commit without waiting for the log to reach the disk, so that
// their locks are let go at once; the desk has the next transaction wait for the flush before
// it tells the user (connection::run_durable).
// Each statement inside takes a fresh snapshot (read committed, which every session states), so
// what follows a lock sees what the holder of the lock committed.
//
// Locks, all held to the end of the one statement's transaction:
// - the request's own (7243, hash of its id), so that a change and its abandonment never overlap;
// - the compartment's (7244, train * 8 + code): taken shared by a booking of a free seat and a
//   cancellation of a held one while nobody waits, so that those run side by side; taken alone,
//   with the compartment's row, by all that reads or changes its waiting list (joining it,
//   serving it, deciding that the compartment is full), which then sees every seat as it is;
// - a seat's (7245, compartment * 64 + seat): tried, never waited for, by the bookings that share
//   the compartment, so that each takes a different seat.
// An attempt that shares the compartment and finds it cannot finish raises RW001 inside a block
// of its own, which gives its locks back before the caller takes the compartment alone: no one
// waits for the lock alone while holding it shared.
constexpr std::array<std::string_view, 11> statements = {
    // A request whose desk lost the reply and gave it up: should it still arrive, it changes
    // nothing. Written only then, so it stays small.
    "CREATE TABLE abandoned_requests (request_id uuid PRIMARY KEY)",

    // The lowest seat of the compartment that no confirmed booking holds, or null: the first
    // gap in one walk of the held seats in order. No SET of its own, which would cost each call
    // more than the query; PL/pgSQL keeps the query's plan for the session.
    "CREATE FUNCTION railway_free_seat(t integer, c integer) RETURNS integer"
    " LANGUAGE plpgsql STABLE AS $$ DECLARE free integer := 1; held integer; BEGIN"
    " FOR held IN SELECT b.seat FROM bookings b WHERE b.train_no = t AND b.cmpt = c"
    "  AND b.status = 'c' ORDER BY b.seat LOOP"
    "  EXIT WHEN held <> free; free := free + 1;"
    " END LOOP; RETURN CASE WHEN free <= {seats} THEN free END; END $$",

    // Gives free seats to the passengers waiting for the compartment, longest waiting first,
    // for as long as both last; the caller holds the compartment's row. How many were served.
    "CREATE FUNCTION railway_serve(t integer, c integer) RETURNS integer"
    " LANGUAGE plpgsql AS $$"
    " DECLARE served integer := 0; waiting bigint; free integer;"
    " BEGIN LOOP"
    "  SELECT b.pnr INTO waiting FROM bookings b"
    "   WHERE b.train_no = t AND b.cmpt = c AND b.status = 'w' ORDER BY b.pnr LIMIT 1;"
    "  EXIT WHEN NOT FOUND;"
    "  free := railway_free_seat(t, c);"
    "  EXIT WHEN free IS NULL;"
    "  UPDATE bookings SET status = 'c', seat = free WHERE pnr = waiting;"
    "  served := served + 1;"
    " END LOOP; RETURN served; END $$",

    // The compartment taken alone: its lock, then its row, which the functions of older versions
    // take in the lock's place.
    "CREATE FUNCTION railway_lock_compartment(t integer, c integer) RETURNS void"
    " LANGUAGE plpgsql AS $$ BEGIN"
    " PERFORM pg_advisory_xact_lock(7244, t * 8 + c);"
    " PERFORM 1 FROM trains r WHERE r.train_no = t AND r.cmpt = c FOR UPDATE;"
    " IF NOT FOUND THEN RAISE EXCEPTION 'train % has no compartment %', t, c; END IF;"
    " END $$",

    // The compartment shared with the others that book a free seat or give one back; RW001
    // when someone waits for it, which only the compartment taken alone may serve.
    "CREATE FUNCTION railway_share_compartment(t integer, c integer) RETURNS void"
    " LANGUAGE plpgsql AS $$ BEGIN"
    " PERFORM pg_advisory_xact_lock_shared(7244, t * 8 + c);"
    " IF EXISTS (SELECT 1 FROM bookings w WHERE w.train_no = t AND w.cmpt = c"
    "  AND w.status = 'w') THEN RAISE SQLSTATE 'RW001'; END IF;"
    " END $$",

    // The lowest free seat that no other booking is taking at the same time, booked; all null
    // when there is none or someone waits. The seat is looked at again once its lock is held,
    // in a statement of its own, whose snapshot sees what the lock's last holder committed.
    // The block writes nothing, so that it needs no transaction id of its own and the booking
    // is the statement's own transaction.
    "CREATE FUNCTION railway_book_at_once(u text, t integer, c integer, o integer, d integer,"
    " req uuid, OUT booked_pnr bigint, OUT booked_seat integer)"
    " LANGUAGE plpgsql AS $$ DECLARE free integer; BEGIN"
    " BEGIN"
    "  PERFORM railway_share_compartment(t, c);"
    "  FOR free IN SELECT g FROM generate_series(1, {seats}) g WHERE NOT EXISTS (SELECT 1"
    "   FROM bookings b WHERE b.train_no = t AND b.cmpt = c AND b.status = 'c' AND b.seat = g)"
    "   ORDER BY g LOOP"
    "   CONTINUE WHEN NOT pg_try_advisory_xact_lock(7245, (t * 8 + c) * 64 + free);"
    "   IF NOT EXISTS (SELECT 1 FROM bookings b WHERE b.train_no = t AND b.cmpt = c"
    "    AND b.status = 'c' AND b.seat = free) THEN booked_seat := free; EXIT; END IF;"
    "  END LOOP;"
    "  IF booked_seat IS NULL THEN RAISE SQLSTATE 'RW001'; END IF;"
    " EXCEPTION WHEN SQLSTATE 'RW001' THEN RETURN;"
    " END;"
    " INSERT INTO bookings (pnr, user_name, train_no, origin, destination, cmpt, seat, status,"
    "  request_id) VALUES (nextval('pnr_seq'), u, t, o, d, c, booked_seat, 'c', req)"
    "  RETURNING pnr INTO booked_pnr;"
    " END $$",

    // Every change carries its request id and first takes the lock of that id, so that it and
    // railway_abandon of the same id never overlap.
    "CREATE FUNCTION railway_abandon(req uuid) RETURNS void"
    " LANGUAGE plpgsql SET search_path FROM CURRENT AS $$ BEGIN"
    " PERFORM pg_advisory_xact_lock(7243, hashtext(req::text));"
    " INSERT INTO abandoned_requests (request_id) VALUES (req) ON CONFLICT DO NOTHING;"
    " END $$",

    // A booking: a free seat at once while nobody waits; otherwise, with the compartment taken
    // alone, a seat owed to someone waiting goes to them first, then the lowest free seat, or
    // the end of the waiting list when may_wait, or nothing at all ('f': full). 'x': the
    // request was abandoned.
    "CREATE FUNCTION railway_book(u text, t integer, c integer, o integer, d integer,"
    " may_wait boolean, req uuid, OUT booked_pnr bigint, OUT booked_seat integer,"
    " OUT booked_status \"char\")"
    " LANGUAGE plpgsql SET search_path FROM CURRENT AS $$ BEGIN"
    " PERFORM set_config('synchronous_commit', 'off', true);"
    " PERFORM pg_advisory_xact_lock(7243, hashtext(req::text));"
    " IF EXISTS (SELECT 1 FROM abandoned_requests a WHERE a.request_id = req) THEN"
    "  booked_status := 'x'; RETURN; END IF;"
    " IF NOT EXISTS (SELECT 1 FROM bookings w WHERE w.train_no = t AND w.cmpt = c"
    "  AND w.status = 'w') THEN"
    "  SELECT f.booked_pnr, f.booked_seat INTO booked_pnr, booked_seat"
    "   FROM railway_book_at_once(u, t, c, o, d, req) f;"
    "  IF booked_pnr IS NOT NULL THEN booked_status := 'c'; RETURN; END IF;"
    " END IF;"
    " PERFORM railway_lock_compartment(t, c);"
    " IF EXISTS (SELECT 1 FROM bookings w WHERE w.train_no = t AND w.cmpt = c"
    "  AND w.status = 'w') THEN PERFORM railway_serve(t, c); END IF;"
    " booked_seat := railway_free_seat(t, c);"
    " IF booked_seat IS NOT NULL THEN booked_status := 'c';"
    " ELSIF may_wait THEN booked_seat := 0; booked_status := 'w';"
    " ELSE booked_status := 'f'; RETURN; END IF;"
    " INSERT INTO bookings (pnr, user_name, train_no, origin, destination, cmpt, seat, status,"
    "  request_id) VALUES (nextval('pnr_seq'), u, t, o, d, c, booked_seat, booked_status, req)"
    "  RETURNING pnr INTO booked_pnr;"
    " END $$",

    // A cancellation of the user's booking; a freed seat goes to the first waiting for it. A
    // held seat given back while nobody waits shares the compartment; all else takes it alone.
    // Nothing (all null) when the user holds no such booking; 'x' in gone_status: abandoned.
    "CREATE FUNCTION railway_cancel(u text, p bigint, req uuid, OUT gone_pnr bigint,"
    " OUT gone_train integer, OUT gone_origin integer, OUT gone_destination integer,"
    " OUT gone_cmpt integer, OUT gone_seat integer, OUT gone_status \"char\")"
    " LANGUAGE plpgsql SET search_path FROM CURRENT AS $$"
    " DECLARE t integer; c integer; was \"char\";"
    " shared boolean := false; BEGIN"
    " PERFORM set_config('synchronous_commit', 'off', true);"
    " PERFORM pg_advisory_xact_lock(7243, hashtext(req::text));"
    " IF EXISTS (SELECT 1 FROM abandoned_requests a WHERE a.request_id = req) THEN"
    "  gone_status := 'x'; RETURN; END IF;"
    " SELECT b.train_no, b.cmpt, b.status INTO t, c, was FROM bookings b"
    "  WHERE b.pnr = p AND b.user_name = u;"
    " IF NOT FOUND THEN RETURN; END IF;"
    " IF was = 'c' AND NOT EXISTS (SELECT 1 FROM bookings w WHERE w.train_no = t AND w.cmpt = c"
    "  AND w.status = 'w') THEN"
    "  BEGIN PERFORM railway_share_compartment(t, c); shared := true;"
    "  EXCEPTION WHEN SQLSTATE 'RW001' THEN NULL; END;"
    " END IF;"
    " IF NOT shared THEN PERFORM railway_lock_compartment(t, c); END IF;"
    " DELETE FROM bookings b WHERE b.pnr = p AND b.user_name = u"
    "  RETURNING b.pnr, b.train_no, b.origin, b.destination, b.cmpt, b.seat, b.status"
    "  INTO gone_pnr, gone_train, gone_origin, gone_destination, gone_cmpt, gone_seat,"
    "  gone_status;"
    " IF FOUND AND NOT shared AND EXISTS (SELECT 1 FROM bookings w WHERE w.train_no = t"
    "  AND w.cmpt = c"
    "  AND w.status = 'w') THEN PERFORM railway_serve(t, c); END IF;"
    " END $$",

    // A new account; the primary key refuses a name that is taken. 'x': abandoned.
    "CREATE FUNCTION railway_sign_up(u text, v text, req uuid) RETURNS \"char\""
    " LANGUAGE plpgsql SET search_path FROM CURRENT AS $$ BEGIN"
    " PERFORM pg_advisory_xact_lock(7243, hashtext(req::text));"
    " IF EXISTS (SELECT 1 FROM abandoned_requests a WHERE a.request_id = req) THEN"
    "  RETURN 'x'; END IF;"
    " INSERT INTO accounts (name, verifier) VALUES (u, v); RETURN 'c';"
    " END $$",

    // What every start puts right: the PNR sequence above every PNR in use ('p'), and each
    // seat left free while someone waits for it given to the first of them ('s', one row per
    // passenger served). The sequence stops one short of the largest number, which means that
    // every PNR has been issued.
    "CREATE FUNCTION railway_start() RETURNS TABLE (what \"char\", train integer)"
    " LANGUAGE plpgsql SET search_path FROM CURRENT AS $$"
    " DECLARE top bigint; next_pnr bigint; k record; served integer; BEGIN"
    " SELECT max(b.pnr) INTO top FROM bookings b;"
    " next_pnr := {next_pnr};"
    " IF top >= next_pnr THEN"
    "  IF top >= {last_pnr} THEN PERFORM setval('pnr_seq', {last_pnr}, true);"
    "  ELSE PERFORM setval('pnr_seq', top + 1, false); END IF;"
    "  what := 'p'; train := NULL; RETURN NEXT;"
    " END IF;"
    " FOR k IN SELECT r.train_no, r.cmpt FROM trains r WHERE EXISTS (SELECT 1 FROM bookings w"
    "  WHERE w.train_no = r.train_no AND w.cmpt = r.cmpt AND w.status = 'w')"
    "  AND railway_free_seat(r.train_no, r.cmpt) IS NOT NULL ORDER BY 1, 2 LOOP"
    "  PERFORM railway_lock_compartment(k.train_no, k.cmpt);"
    "  served := railway_serve(k.train_no, k.cmpt);"
    "  FOR i IN 1 .. served LOOP what := 's'; train := k.train_no; RETURN NEXT; END LOOP;"
    " END LOOP; END $$",
};

}  // namespace

std::span<const std::string_view> routine_statements() {
    return statements;
}

}  // namespace railway::pg
