#include "store/pg/pg_routines.hpp"

#include <array>

namespace railway::pg {

namespace {

// Every function reads and writes the tables of the schema it was made in, whoever calls it;
// the two helpers that only the others call (railway_free_seat, railway_serve) by the caller's
// search_path.
// A booking and a cancellation commit without waiting for the log to reach the disk, so that
// the compartment's row is let go at once; the desk has the next transaction wait for the
// flush before it tells the user (connection::run_durable).
// Each statement inside takes a fresh snapshot (read committed, which every session states), so
// what follows a lock sees what the holder of the lock committed.
constexpr std::array<std::string_view, 8> statements = {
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

    // Every change carries its request id and first takes the lock of that id, so that it and
    // railway_abandon of the same id never overlap.
    "CREATE FUNCTION railway_abandon(req uuid) RETURNS void"
    " LANGUAGE plpgsql SET search_path FROM CURRENT AS $$ BEGIN"
    " PERFORM pg_advisory_xact_lock(7243, hashtext(req::text));"
    " INSERT INTO abandoned_requests (request_id) VALUES (req) ON CONFLICT DO NOTHING;"
    " END $$",

    // A booking: a seat owed to someone waiting goes to them first; then the lowest free seat,
    // or the end of the waiting list when may_wait, or nothing at all ('f': full). 'x': the
    // request was abandoned.
    "CREATE FUNCTION railway_book(u text, t integer, c integer, o integer, d integer,"
    " may_wait boolean, req uuid, OUT booked_pnr bigint, OUT booked_seat integer,"
    " OUT booked_status \"char\")"
    " LANGUAGE plpgsql SET search_path FROM CURRENT AS $$ BEGIN"
    " PERFORM set_config('synchronous_commit', 'off', true);"
    " PERFORM pg_advisory_xact_lock(7243, hashtext(req::text));"
    " IF EXISTS (SELECT 1 FROM abandoned_requests a WHERE a.request_id = req) THEN"
    "  booked_status := 'x'; RETURN; END IF;"
    " PERFORM 1 FROM trains r WHERE r.train_no = t AND r.cmpt = c FOR UPDATE;"
    " IF NOT FOUND THEN RAISE EXCEPTION 'train % has no compartment %', t, c; END IF;"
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

    // A cancellation of the user's booking; a freed seat goes to the first waiting for it.
    // Nothing (all null) when the user holds no such booking; 'x' in gone_status: abandoned.
    "CREATE FUNCTION railway_cancel(u text, p bigint, req uuid, OUT gone_pnr bigint,"
    " OUT gone_train integer, OUT gone_origin integer, OUT gone_destination integer,"
    " OUT gone_cmpt integer, OUT gone_seat integer, OUT gone_status \"char\")"
    " LANGUAGE plpgsql SET search_path FROM CURRENT AS $$"
    " DECLARE t integer; c integer; BEGIN"
    " PERFORM set_config('synchronous_commit', 'off', true);"
    " PERFORM pg_advisory_xact_lock(7243, hashtext(req::text));"
    " IF EXISTS (SELECT 1 FROM abandoned_requests a WHERE a.request_id = req) THEN"
    "  gone_status := 'x'; RETURN; END IF;"
    " SELECT b.train_no, b.cmpt INTO t, c FROM bookings b WHERE b.pnr = p AND b.user_name = u;"
    " IF NOT FOUND THEN RETURN; END IF;"
    " PERFORM 1 FROM trains r WHERE r.train_no = t AND r.cmpt = c FOR UPDATE;"
    " DELETE FROM bookings b WHERE b.pnr = p AND b.user_name = u"
    "  RETURNING b.pnr, b.train_no, b.origin, b.destination, b.cmpt, b.seat, b.status"
    "  INTO gone_pnr, gone_train, gone_origin, gone_destination, gone_cmpt, gone_seat,"
    "  gone_status;"
    " IF FOUND AND EXISTS (SELECT 1 FROM bookings w WHERE w.train_no = t AND w.cmpt = c"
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
    "  PERFORM 1 FROM trains r WHERE r.train_no = k.train_no AND r.cmpt = k.cmpt FOR UPDATE;"
    "  served := railway_serve(k.train_no, k.cmpt);"
    "  FOR i IN 1 .. served LOOP what := 's'; train := k.train_no; RETURN NEXT; END LOOP;"
    " END LOOP; END $$",
};

}  // namespace

std::span<const std::string_view> routine_statements() {
    return statements;
}

}  // namespace railway::pg
