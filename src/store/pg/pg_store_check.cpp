// The rules the stored state must keep, checked on the database itself.
#include "store/pg/pg_store_check.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "store/pg/booking_row.hpp"
#include "store/pg/catalogue_sql.hpp"
#include "store/pg/pg_schema.hpp"
#include "store/pg/pg_store.hpp"
#include "store/rule_book.hpp"

namespace railway {

namespace {

int number(const pg::rows& r, int row, int col) {
    return static_cast<int>(r.integer(row, col).value_or(0));
}

// Each rule of the rule book that the database's own constraints may no longer hold: the
// rows that break it, and the rule book's line for each, in the order of the text store's
// check. The railway's numbers are the catalogue's placeholders (with_catalogue).
struct rule {
    std::string sql;
    std::string (*says)(const pg::rows& r, int row);
};

const std::vector<rule>& rules_kept() {
    // user_name, then the columns booking_at reads.
    const std::string booking =
        "SELECT user_name, pnr, train_no, origin, destination, cmpt, seat, status FROM bookings";
    const std::string by_pnr = " ORDER BY pnr, user_name COLLATE \"C\"";
    static const std::vector<rule> all = {
        {"SELECT name FROM accounts WHERE name !~ '^[A-Za-z0-9]{{min_user_name},{max_user_name}}$'"
         " ORDER BY 1",
         [](const pg::rows& r, int i) { return rules::name_outside_rules(r.text(i, 0)); }},
        {"SELECT name FROM accounts WHERE verifier !~ '^[^[:space:]]+$' ORDER BY 1",
         [](const pg::rows& r, int i) { return rules::verifier_outside_rules(r.text(i, 0)); }},
        {booking + " WHERE (status = 'c' AND seat NOT BETWEEN 1 AND {seats})" +
             " OR (status = 'w' AND seat <> 0)" + by_pnr,
         [](const pg::rows& r, int i) {
             return rules::seat_out_of_range(r.text(i, 0), pg::booking_at(r, i, 1));
         }},
        {booking + " WHERE NOT (train_no BETWEEN {first_train_no} AND {last_train_no}" +
             " AND train_no % {train_no_step} = 0 AND origin BETWEEN 0 AND {last_station}" +
             " AND destination BETWEEN 0 AND {last_station}" +
             " AND cmpt BETWEEN 1 AND {compartments} AND status IN ('c', 'w'))" + by_pnr,
         [](const pg::rows& r, int i) {
             return rules::unknown_booking(r.text(i, 0), pg::booking_at(r, i, 1));
         }},
        // A seat outside the compartment is said as such, not as held twice.
        {"SELECT train_no, cmpt, seat FROM (SELECT train_no, cmpt, seat, row_number() OVER"
         " (PARTITION BY train_no, cmpt, seat) AS n FROM bookings WHERE status = 'c'"
         " AND seat BETWEEN 1 AND {seats}) s WHERE n > 1 ORDER BY 1, 2, 3",
         [](const pg::rows& r, int i) {
             return rules::seat_held_twice(number(r, i, 0), number(r, i, 1), number(r, i, 2));
         }},
        {"SELECT pnr, before, user_name FROM (SELECT pnr, user_name, lag(user_name) OVER holders"
         " AS before FROM bookings WINDOW holders AS (PARTITION BY pnr ORDER BY user_name"
         " COLLATE \"C\")) h WHERE before IS NOT NULL" +
             by_pnr,
         [](const pg::rows& r, int i) {
             return rules::pnr_held_twice(r.integer(i, 0).value_or(0), r.text(i, 1), r.text(i, 2));
         }},
        // A booking at the largest PNR says that every PNR has been issued.
        {"SELECT max(pnr), {next_pnr} FROM bookings HAVING max(pnr) >= {next_pnr}"
         " AND max(pnr) <> {pnr_exhausted}",
         [](const pg::rows& r, int i) {
             return rules::pnr_not_below_counter(r.integer(i, 0).value_or(0),
                                                 r.integer(i, 1).value_or(0));
         }},
        {"SELECT t.train_no, t.cmpt FROM trains t WHERE EXISTS (SELECT 1 FROM bookings w"
         " WHERE w.train_no = t.train_no AND w.cmpt = t.cmpt AND w.status = 'w')"
         " AND (SELECT count(*) FROM bookings c WHERE c.train_no = t.train_no"
         " AND c.cmpt = t.cmpt AND c.status = 'c') < {seats} ORDER BY 1, 2",
         [](const pg::rows& r, int i) {
             return rules::free_seat_while_waiting(number(r, i, 0), number(r, i, 1));
         }},
    };
    return all;
}

}  // namespace

std::vector<std::string_view> pg::check_statements() {
    std::vector<std::string_view> all;
    for (const rule& rl : rules_kept()) all.push_back(rl.sql);
    return all;
}

std::vector<std::string> pg_store::check_snapshot(railway_snapshot* into) {
    std::vector<std::string> broken;
    const auto unreadable = [&](const pg::rows& r) {
        (void)conn_.exec("ROLLBACK");
        broken.push_back(r.status() == pg::outcome::lost
                             ? conn_.cannot_connect()
                             : "the database could not be read: " + r.message());
        return broken;
    };
    if (const auto bad = conn_.check_conninfo()) return {*bad};
    if (!ensure_connected()) return {conn_.cannot_connect()};
    // One snapshot for every rule, so that desks working meanwhile cannot make a false alarm.
    if (const pg::rows r = conn_.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); !r.ok())
        return unreadable(r);
    // Only tables known to be the railway's are read, and only what they hold is reported.
    const pg::schema_check schema = pg::ensure_schema_in(conn_, pg::schema_use::read);
    if (schema.state == pg::schema_state::refused) {
        (void)conn_.exec("ROLLBACK");
        return {schema.refusal};
    }
    broken = pg::schema_damage(conn_);
    for (const rule& rl : rules_kept()) {
        const pg::rows r = conn_.exec(pg::with_catalogue(rl.sql));
        if (!r.ok()) return unreadable(r);
        for (int i = 0; i < r.count(); ++i) broken.push_back(rl.says(r, i));
    }
    if (broken.empty() && into)
        if (const pg::rows r = read_state(*into); !r.ok()) return unreadable(r);
    (void)conn_.exec("ROLLBACK");
    return broken;
}

std::vector<std::string> pg_store::check_invariants() {
    return check_snapshot(nullptr);
}

}  // namespace railway
