#include "store/pg/pg_store.hpp"

#include <array>
#include <cerrno>

#include "store/pg/pg_schema.hpp"
#include "store/pg/schema_name.hpp"

namespace railway {

namespace {

constexpr std::array<pg::statement, 13> statements = {{
    {"account_exists", "SELECT 1 FROM accounts WHERE name = $1"},
    {"create_account", "INSERT INTO accounts (name, verifier) VALUES ($1, $2)"},
    {"verifier_of", "SELECT verifier FROM accounts WHERE name = $1"},
    {"bookings_of",
     "SELECT pnr, train_no, origin, destination, cmpt, seat, status FROM bookings"
     " WHERE user_name = $1 ORDER BY pnr"},
    {"confirmed_count",
     "SELECT count(*) FROM bookings WHERE train_no = $1 AND cmpt = $2 AND status = 'c'"},
    // Every change of a compartment holds this row until it commits.
    {"lock_compartment", "SELECT 1 FROM trains WHERE train_no = $1 AND cmpt = $2 FOR UPDATE"},
    {"lowest_free_seat",
     "SELECT s FROM generate_series(1, 60) s WHERE NOT EXISTS (SELECT 1 FROM bookings b"
     " WHERE b.train_no = $1 AND b.cmpt = $2 AND b.status = 'c' AND b.seat = s)"
     " ORDER BY s LIMIT 1"},
    {"insert_booking",
     "INSERT INTO bookings (pnr, user_name, train_no, origin, destination, cmpt, seat, status)"
     " VALUES (nextval('pnr_seq'), $1, $2, $3, $4, $5, $6, $7) RETURNING pnr"},
    {"find_booking", "SELECT train_no, cmpt FROM bookings WHERE pnr = $1 AND user_name = $2"},
    {"delete_booking",
     "DELETE FROM bookings WHERE pnr = $1 AND user_name = $2"
     " RETURNING pnr, train_no, origin, destination, cmpt, seat, status"},
    // The first passenger waiting for the compartment, in the order the bookings were made.
    {"promote_first_waiting",
     "UPDATE bookings SET status = 'c', seat = $3 WHERE pnr = (SELECT pnr FROM bookings"
     " WHERE train_no = $1 AND cmpt = $2 AND status = 'w' ORDER BY pnr LIMIT 1) RETURNING pnr"},
    {"waiting_with_free_seat",
     "SELECT t.train_no, t.cmpt FROM trains t WHERE EXISTS (SELECT 1 FROM bookings w"
     " WHERE w.train_no = t.train_no AND w.cmpt = t.cmpt AND w.status = 'w')"
     " AND (SELECT count(*) FROM bookings c WHERE c.train_no = t.train_no AND c.cmpt = t.cmpt"
     " AND c.status = 'c') < 60 ORDER BY 1, 2"},
    {"next_pnr", "SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM pnr_seq"},
}};

// What a desk reading the state is told when the database cannot answer.
io_failure unreachable_failure() {
    return unreachable();
}

passenger passenger_of(const pg::rows& r, int row) {
    passenger p;
    p.PNR = r.integer(row, 0).value_or(0);
    p.train_no = static_cast<int>(r.integer(row, 1).value_or(0));
    p.frto = {static_cast<int>(r.integer(row, 2).value_or(0)),
              static_cast<int>(r.integer(row, 3).value_or(0))};
    p.cmpt = static_cast<int>(r.integer(row, 4).value_or(0));
    p.seatno = static_cast<int>(r.integer(row, 5).value_or(0));
    const std::string_view status = r.text(row, 6);
    p.status = status.empty() ? '\0' : status.front();
    return p;
}

}  // namespace

pg_store::pg_store(std::string conninfo) : conn_(std::move(conninfo), statements) {}

pg_store::step pg_store::step_of(const pg::rows& r) {
    switch (r.status()) {
        case pg::outcome::ok:
            return step::next;
        case pg::outcome::retry:
            return step::retry;
        case pg::outcome::lost:
            return step::lost;
        case pg::outcome::exhausted:
            return step::exhausted;
        default:
            return step::failed;
    }
}

bool pg_store::ensure_connected() {
    return conn_.connected() || conn_.connect();
}

template <typename Body>
op_status pg_store::transact(Body&& body) {
    bool remade = false;
    for (int attempt = 0; attempt < max_attempts; ++attempt) {
        if (!ensure_connected()) return op_status::unreachable;
        const pg::rows begin = conn_.exec("BEGIN");
        if (begin.status() == pg::outcome::lost && !remade) {
            // A connection that broke while the desk was idle: nothing was sent yet.
            remade = true;
            conn_.disconnect();
            --attempt;
            continue;
        }
        if (begin.status() == pg::outcome::lost) return op_status::unreachable;
        if (!begin.ok()) return op_status::failed;
        const step s = body();
        if (s != step::next) {
            if (s == step::lost) {
                conn_.disconnect();
                return op_status::unreachable;
            }
            (void)conn_.exec("ROLLBACK");
            if (s == step::retry) continue;
            return s == step::exhausted ? op_status::no_pnr_left : op_status::failed;
        }
        const pg::rows commit = conn_.exec("COMMIT");
        if (commit.ok()) return op_status::done;
        if (commit.status() == pg::outcome::lost) {
            conn_.disconnect();
            return op_status::unknown;
        }
        if (commit.status() != pg::outcome::retry) return op_status::failed;
    }
    return op_status::failed;
}

pg::rows pg_store::read(std::string_view name, std::span<const std::string_view> params) {
    for (int tries = 0;; ++tries) {
        if (!ensure_connected()) return pg::rows(pg::outcome::lost, {}, conn_.error(), nullptr);
        pg::rows r = conn_.run(name, params);
        if (r.status() != pg::outcome::lost || tries > 0) return r;
        // A read changes nothing, so asking again on a new connection is always safe.
        conn_.disconnect();
    }
}

open_report pg_store::open() {
    open_report report;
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
    give_waiting_seats(report);
    return report;
}

// Another program may have left a seat free while someone waits for it; the desks never do.
void pg_store::give_waiting_seats(open_report& report) {
    const pg::rows found = read("waiting_with_free_seat", {});
    for (int i = 0; i < found.count(); ++i) {
        const std::string train(found.text(i, 0));
        const std::string cmpt(found.text(i, 1));
        const op_status s = transact([&] {
            pg::rows lock = conn_.run("lock_compartment", {train, cmpt});
            if (!lock.ok()) return step_of(lock);
            pg::rows seat = conn_.run("lowest_free_seat", {train, cmpt});
            if (!seat.ok() || seat.count() == 0) return seat.ok() ? step::failed : step_of(seat);
            const std::string free(seat.text(0, 0));
            const pg::rows promoted = conn_.run("promote_first_waiting", {train, cmpt, free});
            return step_of(promoted);
        });
        if (s == op_status::done)
            report.notes.push_back("Gave a seat free on train " + train +
                                   " to the passenger waiting for it.");
    }
}

io_result<bool> pg_store::account_exists(std::string_view user) {
    const std::array<std::string_view, 1> p = {user};
    const pg::rows r = read("account_exists", p);
    if (!r.ok()) return unreachable_failure();
    return r.count() > 0;
}

create_result pg_store::create_account(std::string_view user, std::string_view verifier) {
    bool taken = false;
    const op_status s = transact([&] {
        const pg::rows r = conn_.run("create_account", {user, verifier});
        // The primary key decides: no look first, so two desks cannot both make the name.
        taken = r.status() == pg::outcome::duplicate;
        return taken ? step::failed : step_of(r);
    });
    if (taken) return create_result::exists;
    return s == op_status::done ? create_result::created : create_result::failed;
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
    for (int i = 0; i < r.count(); ++i) out.push_back(passenger_of(r, i));
    return out;
}

io_result<bool> pg_store::compartment_full(train_id train, compartment cmpt) {
    if (index_of(train) < 0 || index_of(train) >= train_count) return damaged();
    const std::string train_no = std::to_string(trains[index_of(train)].train_no);
    const std::string code = std::to_string(code_of(cmpt));
    const std::array<std::string_view, 2> p = {train_no, code};
    const pg::rows r = read("confirmed_count", p);
    if (!r.ok()) return unreachable_failure();
    return r.integer(0, 0).value_or(0) >= compartment_seats;
}

booking_result pg_store::book(const booking_request& q) {
    booking_result result;
    if (index_of(q.train) < 0 || index_of(q.train) >= train_count) return result;
    const std::string train_no = std::to_string(trains[index_of(q.train)].train_no);
    const std::string code = std::to_string(code_of(q.cmpt));
    const std::string origin = std::to_string(index_of(q.origin));
    const std::string dest = std::to_string(index_of(q.dest));
    passenger p;
    result.status = transact([&] {
        const pg::rows lock = conn_.run("lock_compartment", {train_no, code});
        if (!lock.ok() || lock.count() == 0) return lock.ok() ? step::failed : step_of(lock);
        const pg::rows seat = conn_.run("lowest_free_seat", {train_no, code});
        if (!seat.ok()) return step_of(seat);
        const bool confirmed = seat.count() > 0;
        const std::string seatno = confirmed ? std::string(seat.text(0, 0)) : "0";
        const std::string_view status = confirmed ? "c" : "w";
        const pg::rows made =
            conn_.run("insert_booking", {q.user, train_no, origin, dest, code, seatno, status});
        if (!made.ok()) return step_of(made);
        p = passenger{made.integer(0, 0).value_or(0),
                      trains[index_of(q.train)].train_no,
                      code_of(q.cmpt),
                      {index_of(q.origin), index_of(q.dest)},
                      confirmed ? status_confirmed : status_waiting,
                      confirmed ? static_cast<int>(seat.integer(0, 0).value_or(0)) : 0};
        return step::next;
    });
    if (succeeded(result.status)) result.p = p;
    return result;
}

cancel_result pg_store::cancel(std::string_view user, long long pnr) {
    cancel_result result;
    const std::string number = std::to_string(pnr);
    passenger gone;
    result.status = transact([&] {
        const pg::rows found = conn_.run("find_booking", {number, user});
        if (!found.ok() || found.count() == 0) return found.ok() ? step::failed : step_of(found);
        const std::string train_no(found.text(0, 0));
        const std::string code(found.text(0, 1));
        const pg::rows lock = conn_.run("lock_compartment", {train_no, code});
        if (!lock.ok()) return step_of(lock);
        // Read again under the lock: another desk of the same user may have cancelled it.
        const pg::rows deleted = conn_.run("delete_booking", {number, user});
        if (!deleted.ok() || deleted.count() == 0)
            return deleted.ok() ? step::failed : step_of(deleted);
        gone = passenger_of(deleted, 0);
        if (gone.status != status_confirmed) return step::next;
        const std::string seat = std::to_string(gone.seatno);
        return step_of(conn_.run("promote_first_waiting", {train_no, code, seat}));
    });
    if (succeeded(result.status)) result.cancelled = gone;
    return result;
}

std::string pg_store::where() const {
    return "the " + conn_.where();
}

bool pg_store::save_at_exit() {
    // Every change was committed when it was made; nothing waits for Exit.
    conn_.disconnect();
    return true;
}

}  // namespace railway
