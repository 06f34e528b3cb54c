/*
 * Keeps accounts and bookings in PostgreSQL through one connection and a table of named
 * statements. Queries go through read(), which may ask a second time on a new connection; changes
 * go through send_change(), which carries a fresh request id and repeats only when told to retry.
 * If the reply to a change is lost, abandon() settles that request first, and then the caller
 * reads the tables to learn what it did. open() comes first: it checks the connection text and the
 * schema, which ensure_connected() itself does not do when it reconnects later.
 */
#include "store/pg/pg_store.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <thread>

#include "store/pg/booking_row.hpp"
#include "store/pg/pg_schema.hpp"
#include "store/pg/schema_name.hpp"
#include "store/rule_book.hpp"

namespace railway {

namespace {

// Callers pick a statement by its name here and read its reply by column number, so a renamed
// entry or a reordered column list must be changed at the call as well. The two SELECTs that list
// bookings keep one column order, because pg::booking_at() reads both from column 0. The array
// size must match the list: too small does not compile, too large leaves an empty entry at the
// end.
constexpr std::array<pg::statement, 10> statements = {{
    {"account_exists", "SELECT 1 FROM accounts WHERE name = $1"},
    {"verifier_of", "SELECT verifier FROM accounts WHERE name = $1"},
    {"bookings_of",
     "SELECT pnr, train_no, origin, destination, cmpt, seat, status FROM bookings"
     " WHERE user_name = $1 ORDER BY pnr"},
    // Full once every seat is taken or owed to someone waiting.
    // The seats of a compartment come from the catalogue, as $3.
    {"compartment_full",
     "SELECT count(*) >= $3::integer FROM bookings WHERE train_no = $1 AND cmpt = $2"},
    {"book",
     "SELECT booked_pnr, booked_seat, booked_status"
     " FROM railway_book($1, $2, $3, $4, $5, $6, $7)"},
    {"cancel", "SELECT * FROM railway_cancel($1, $2, $3)"},
    {"sign_up", "SELECT railway_sign_up($1, $2, $3)"},
    {"abandon", "SELECT railway_abandon($1)"},
    {"booking_of_request",
     "SELECT pnr, train_no, origin, destination, cmpt, seat, status FROM bookings"
     " WHERE request_id = $1"},
    {"start", "SELECT what, train FROM railway_start()"},
}};

// What a desk reading the state is told when the database cannot answer.
io_failure unreachable_failure() {
    // Each public read that fails ends here, whatever the outcome in its rows, so the caller gets
    // one kind of failure and not the server's message.
    return unreachable();
}

// A new random id for one request, as the text of a uuid.
std::string new_request_id() {
    std::array<unsigned char, 16> b{};
    // getrandom may give fewer bytes than asked or be interrupted, so the loop goes on from the
    // bytes it already has until all 16 are filled.
    for (std::size_t got = 0; got < b.size();) {
        const ssize_t n = ::getrandom(b.data() + got, b.size() - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    constexpr std::string_view hex = "0123456789abcdef";
    std::string id;
    for (std::size_t i = 0; i < b.size(); ++i) {
        // The hyphens go before bytes 4, 6, 8 and 10, which gives groups of 8, 4, 4, 4 and 12
        // digits: 32 digits and 4 hyphens, 36 characters. A byte of 0xa7 is written as "a" from
        // its high half and then "7" from its low half.
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        id += hex[b[i] >> 4];
        id += hex[b[i] & 15];
    }
    return id;
}

// Only a lost reply becomes unknown, the one status that makes send_change() abandon the request.
// A duplicate falls to failed here, so create_account() looks at the rows' own status to tell it
// apart; retry is taken out by send_change() before this is called.
op_status status_of(const pg::rows& r) {
    switch (r.status()) {
        case pg::outcome::ok:
            return op_status::done;
        case pg::outcome::lost:
            return op_status::unknown;
        case pg::outcome::exhausted:
            return op_status::no_pnr_left;
        case pg::outcome::timed_out:
            return op_status::timed_out;
        default:
            return op_status::failed;
    }
}

}  // namespace

// The bounds go to the connection and are also kept here, because abandon() takes its own time
// limit from reply_ms.
pg_store::pg_store(std::string conninfo, const pg::session_bounds& bounds)
    : bounds_(bounds), conn_(std::move(conninfo), statements, bounds) {}

// A session that still works is kept; connect() runs only when alive() says no.
bool pg_store::ensure_connected() {
    return conn_.alive() || conn_.connect();
}

pg_store::sent pg_store::send_change(std::string_view name,
                                     std::span<const std::string_view> params,
                                     std::string_view request) {
    // The same parameters go out on each attempt, request id included, so the tries all count as
    // one request. After max_attempts retries in a row the change is reported as failed, with
    // empty rows.
    for (int attempt = 0; attempt < max_attempts; ++attempt) {
        // A session the server ended while the desk was idle is made again before sending.
        if (!ensure_connected()) return {op_status::unreachable, {}};
        pg::rows r = conn_.run_durable(name, params);
        if (r.status() == pg::outcome::retry) continue;
        const op_status s = status_of(r);
        // An answered change hands its rows on even when it failed, since the caller may need
        // their status.
        if (s != op_status::unknown) return {s, std::move(r)};
        // The session that lost the reply is dropped first, so that abandon() has to connect anew
        // and does not ask on the broken one.
        conn_.disconnect();
        return {op_status::unknown, {}, abandon(request)};
    }
    return {op_status::failed, {}};
}

// The request may still be on its way, or running: once abandoned it changes nothing if it
// has not already, and what it did is in the tables.
bool pg_store::abandon(std::string_view request) {
    // The limit is tested only after a try, so at least one is made however small reply_ms is.
    // Tries that cannot connect or lose their reply are 200 ms apart; a limit of 1000 ms leaves
    // room for about five when each fails at once.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(bounds_.reply_ms);
    const std::array<std::string_view, 1> p = {request};
    for (;;) {
        if (ensure_connected()) {
            const pg::rows r = conn_.run("abandon", p);
            // True means that the server answered, and only then may the caller trust the rows to
            // be final. Any other answer than a lost one would not change by asking again, so it
            // ends the loop with false.
            if (r.ok()) return true;
            if (r.status() != pg::outcome::lost) return false;
            conn_.disconnect();
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

pg::rows pg_store::read(std::string_view name, std::span<const std::string_view> params) {
    for (int tries = 0;; ++tries) {
        if (!ensure_connected()) return pg::rows(pg::outcome::lost, {}, conn_.error(), nullptr);
        pg::rows r = conn_.run(name, params);
        // The first lost reply leads to one more try; the second is returned as it is. When no
        // connection can be made, the rows are built here with the outcome lost, so callers need
        // only test ok().
        if (r.status() != pg::outcome::lost || tries > 0) return r;
        // A read changes nothing, so asking again on a new connection is always safe.
        conn_.disconnect();
    }
}

open_report pg_store::open() {
    open_report report;
    // Refused is set before anything is tried, so each early return below carries it and only has
    // to add its reason.
    report.outcome = open_outcome::refused;
    if (const auto bad = conn_.check_conninfo()) {
        report.refusal = *bad;
        return report;
    }
    if (!conn_.connect()) {
        report.refusal = conn_.cannot_connect();
        return report;
    }
    const pg::schema_check schema = pg::ensure_schema(conn_);
    if (schema.state == pg::schema_state::refused) {
        report.refusal = schema.refusal;
        // A refused schema gives the session back at once, so no connection stays open on a
        // database the desk will not use.
        conn_.disconnect();
        return report;
    }
    // A database has no directory to announce; the start-up notes say what was made.
    report.outcome = open_outcome::later_run;
    if (schema.state == pg::schema_state::created)
        report.notes.push_back("Made the railway tables in the " + conn_.where() + ".");
    if (schema.state == pg::schema_state::moved)
        report.notes.push_back("Moved the railway tables of the " + conn_.where() +
                               " from schema public into schema " +
                               std::string(pg::railway_schema) +
                               ", where the desk now keeps them.");
    if (schema.state == pg::schema_state::upgraded)
        report.notes.push_back("Brought the railway tables in the " + conn_.where() +
                               " up to version " + std::to_string(pg::schema_version) + ".");
    // What a stop of another program, or an edit by hand, may have left: a PNR sequence below
    // a PNR in use, a seat free while someone waits for it.
    const pg::rows started = read("start", {});
    // A failure here becomes a note and does not refuse the start, since the tables themselves
    // were accepted above.
    if (!started.ok())
        report.notes.push_back("Could not check the PNR counter and the free seats: " +
                               started.message());
    for (int i = 0; i < started.count(); ++i) {
        // Column 0 tells the kind of repair: "p" is the PNR counter, anything else is a seat given
        // to someone waiting, with its train number in column 1.
        if (started.text(i, 0) == "p")
            report.notes.push_back(rules::repaired_pnr_counter());
        else
            report.notes.push_back(
                rules::gave_owed_seat(static_cast<int>(started.integer(i, 1).value_or(0))));
    }
    return report;
}

io_result<bool> pg_store::account_exists(std::string_view user) {
    const std::array<std::string_view, 1> p = {user};
    const pg::rows r = read("account_exists", p);
    if (!r.ok()) return unreachable_failure();
    return r.count() > 0;
}

create_result pg_store::create_account(std::string_view user, std::string_view verifier) {
    const std::string request = new_request_id();
    const std::array<std::string_view, 3> p = {user, verifier, request};
    const sent s = send_change("sign_up", p, request);
    if (s.status == op_status::done)
        return s.reply.text(0, 0) == "c" ? create_result::created : create_result::failed;
    // The primary key decides: no look first, so two desks cannot both make the name.
    if (s.reply.status() == pg::outcome::duplicate) return create_result::exists;
    // A definite failure needs no look at the tables. Unknown without an abandoned request stays
    // unknown, because the sign-up might still take effect after a look.
    if (s.status != op_status::unknown) return create_result::failed;
    if (!s.abandoned) return create_result::unknown;
    // The row itself says: made with this verifier, which no one else has, or not.
    const auto held = verifier_of(user);
    if (held) return *held == verifier ? create_result::created : create_result::exists;
    // No row after the request was abandoned means that it made nothing and no longer can. A
    // lookup that failed for another reason proves neither, so the answer stays unknown.
    return held.absent() ? create_result::failed : create_result::unknown;
}

io_result<std::string> pg_store::verifier_of(std::string_view user) {
    const std::array<std::string_view, 1> p = {user};
    const pg::rows r = read("verifier_of", p);
    if (!r.ok()) return unreachable_failure();
    if (r.count() == 0) return not_found();
    return std::string(r.text(0, 0));
}

io_result<std::vector<passenger>> pg_store::bookings_of(std::string_view user) {
    const std::array<std::string_view, 1> p = {user};
    const pg::rows r = read("bookings_of", p);
    if (!r.ok()) return unreachable_failure();
    std::vector<passenger> out;
    out.reserve(static_cast<std::size_t>(r.count()));
    for (int i = 0; i < r.count(); ++i) out.push_back(pg::booking_at(r, i));
    return out;
}

// The count takes in confirmed and waiting bookings alike. With 3 seats, 2 confirmed and 1 waiting
// give 3 >= 3, which the server sends as the text "t".
io_result<bool> pg_store::compartment_full(train_id train, compartment cmpt) {
    const std::string train_no = std::to_string(train_of(train).train_no);
    const std::string code = std::to_string(code_of(cmpt));
    const std::string seats = std::to_string(compartment_seats);
    const std::array<std::string_view, 3> p = {train_no, code, seats};
    const pg::rows r = read("compartment_full", p);
    if (!r.ok()) return unreachable_failure();
    return r.text(0, 0) == "t";
}

booking_result pg_store::book(const booking_request& q) {
    booking_result result;
    // The server is sent the catalogue's train number and codes as text, not the program's own
    // enum values.
    const std::string train_no = std::to_string(train_of(q.train).train_no);
    const std::string code = std::to_string(code_of(q.cmpt));
    const std::string origin = std::to_string(index_of(q.origin));
    const std::string dest = std::to_string(index_of(q.dest));
    const std::string request = new_request_id();
    const std::array<std::string_view, 7> p = {
        q.user, train_no, code, origin, dest, q.may_wait ? "t" : "f", request};
    const sent s = send_change("book", p, request);
    result.status = s.status;
    if (s.status == op_status::done) {
        // The reply's status is "c" or "w" for a booking made, "f" for a full compartment;
        // anything else counts as failed. Only the first two fill result.p, so the PNR and seat
        // are read after this test.
        const std::string_view status = s.reply.text(0, 2);
        if (status == "f") result.status = op_status::full;
        if (status != "c" && status != "w") {
            if (status != "f") result.status = op_status::failed;
            return result;
        }
        result.p =
            booking_record(s.reply.integer(0, 0).value_or(0), q.train, q.cmpt, {q.origin, q.dest},
                           status.front(), static_cast<int>(s.reply.integer(0, 1).value_or(0)));
        return result;
    }
    if (s.status != op_status::unknown || !s.abandoned) return result;
    // Made if and only if a booking carries the request's id.
    const std::array<std::string_view, 1> r = {request};
    const pg::rows made = read("booking_of_request", r);
    if (!made.ok()) return result;
    // The request can no longer act, so the absence of a row is final: nothing was booked, and the
    // status moves from unknown to unreachable. If the read itself fails, the line above leaves it
    // unknown.
    result.status = made.count() == 1 ? op_status::done : op_status::unreachable;
    if (made.count() == 1) result.p = pg::booking_at(made, 0);
    return result;
}

cancel_result pg_store::cancel(std::string_view user, const passenger& listed) {
    cancel_result result;
    const std::string number = std::to_string(listed.PNR);
    const std::string request = new_request_id();
    const std::array<std::string_view, 3> p = {user, number, request};
    const sent s = send_change("cancel", p, request);
    result.status = s.status;
    if (s.status == op_status::done) {
        // A null PNR in the reply means that no booking was cancelled, though the statement itself
        // ran.
        if (s.reply.is_null(0, 0))
            result.status = op_status::failed;
        else
            result.cancelled = pg::booking_at(s.reply, 0);
        return result;
    }
    if (s.status != op_status::unknown || !s.abandoned) return result;
    // Cancelled if and only if the booking is gone.
    const auto held = bookings_of(user);
    if (!held) return result;
    result.status = op_status::done;
    // Done is assumed until the PNR turns up among the user's bookings. If it is still there the
    // cancellation did not happen, and the status becomes unreachable.
    for (const passenger& b : *held)
        if (b.PNR == listed.PNR) result.status = op_status::unreachable;
    // The booking's row is gone and the reply was lost, so on this path the PNR is the only field
    // filled in.
    result.cancelled.PNR = listed.PNR;
    return result;
}

std::vector<std::string> pg_store::start_statements() {
    // The SQL is looked up by name, so the table may be reordered freely; renaming "start" would
    // make this return an empty list.
    for (const pg::statement& st : statements)
        if (st.name == "start") return {pg::check_statement(), std::string(st.sql)};
    return {};
}

std::string pg_store::where() const {
    return "the " + conn_.where();
}

io_result<void> pg_store::save_at_exit() {
    // Every change was committed when it was made; nothing waits for Exit.
    conn_.disconnect();
    return {};
}

}  // namespace railway
