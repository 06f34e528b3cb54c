// The rules the stored state must keep, checked on the database itself.
#include <array>
#include <string_view>

#include "store/pg/catalogue_sql.hpp"
#include "store/pg/pg_schema.hpp"
#include "store/pg/pg_store.hpp"

namespace railway {

namespace {

struct rule {
    std::string_view sql;
    // Printed before the columns of each row that breaks the rule.
    std::string_view says;
};

constexpr std::array<rule, 8> rules = {{
    {"SELECT name FROM accounts WHERE name !~ '^[A-Za-z0-9]{{min_user_name},{max_user_name}}$'"
     " ORDER BY 1",
     "account name outside the rules:"},
    {"SELECT name FROM accounts WHERE verifier !~ '^[^[:space:]]+$' ORDER BY 1",
     "account whose verifier is outside the rules:"},
    {"SELECT pnr FROM bookings GROUP BY pnr HAVING count(*) > 1", "PNR used twice:"},
    {"SELECT train_no, cmpt, seat FROM bookings WHERE status = 'c'"
     " GROUP BY 1, 2, 3 HAVING count(*) > 1",
     "seat held twice (train, compartment, seat):"},
    {"SELECT train_no, cmpt, count(*) FROM bookings WHERE status = 'c'"
     " GROUP BY 1, 2 HAVING count(*) > {seats}",
     "more than 60 seats taken (train, compartment, count):"},
    {"SELECT pnr FROM bookings WHERE NOT ((status = 'c' AND seat BETWEEN 1 AND {seats})"
     " OR (status = 'w' AND seat = 0)) OR cmpt NOT BETWEEN 1 AND {compartments}",
     "booking with a seat or compartment outside the rules:"},
    {"SELECT t.train_no, t.cmpt FROM trains t WHERE EXISTS (SELECT 1 FROM bookings w"
     " WHERE w.train_no = t.train_no AND w.cmpt = t.cmpt AND w.status = 'w')"
     " AND (SELECT count(*) FROM bookings c WHERE c.train_no = t.train_no AND c.cmpt = t.cmpt"
     " AND c.status = 'c') < {seats}",
     "free seat while someone waits (train, compartment):"},
    {"SELECT max(pnr), {next_pnr} FROM bookings HAVING max(pnr) >= {next_pnr}",
     "next PNR not above every PNR in use (highest, next):"},
}};

// A value as it may be shown on a terminal: what is not a printable character of ASCII is
// written as \xHH, so a name outside the rules cannot move the cursor or hide in the line.
std::string shown(std::string_view value) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : value) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x21 && b < 0x7f && b != '\\') {
            out += ch;
        } else {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out.empty() ? "''" : out;
}

std::string line_of(const rule& r, const pg::rows& rows, int row) {
    std::string line(r.says);
    for (int col = 0; col < rows.columns(); ++col) {
        line += ' ';
        line += shown(rows.text(row, col));
    }
    return line;
}

}  // namespace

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
    for (const rule& rl : rules) {
        const pg::rows r = conn_.exec(pg::with_catalogue(rl.sql));
        if (!r.ok()) return unreadable(r);
        for (int i = 0; i < r.count(); ++i) broken.push_back(line_of(rl, r, i));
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
