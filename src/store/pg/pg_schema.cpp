#include "store/pg/pg_schema.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "store/pg/pg_routines.hpp"

namespace railway::pg {

namespace {

// Any number, as long as every desk uses the same one: it keeps two first starts apart.
constexpr std::string_view lock_schema = "SELECT pg_advisory_xact_lock(7243011000)";

// The tables of each version, by name in order.
constexpr std::array<std::string_view, 4> tables_of_1 = {"accounts", "bookings", "schema_version",
                                                         "trains"};
constexpr std::array<std::string_view, 5> tables_of_2 = {"abandoned_requests", "accounts",
                                                         "bookings", "schema_version", "trains"};

// Tables outside the system's own schemas, with what a start needs besides: the version row and
// the schema that names resolve in. One statement, which fails when there is no version table.
constexpr std::string_view tables_list =
    "SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
    " WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f')"
    " AND n.nspname NOT IN ('pg_catalog', 'information_schema')"
    " AND n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp%'";

// What must never happen is refused by the database itself, whichever program writes.
constexpr std::array<std::string_view, 9> create_statements = {
    "CREATE TABLE schema_version ("
    " one boolean PRIMARY KEY DEFAULT true CHECK (one),"
    " version integer NOT NULL)",

    "CREATE TABLE accounts ("
    " name text PRIMARY KEY CHECK (name ~ '^[A-Za-z0-9]{6,16}$'),"
    " verifier text NOT NULL CHECK (verifier ~ '^[^[:space:]]+$'))",

    // One row per compartment of every train: the row a change of that compartment locks.
    "CREATE TABLE trains ("
    " train_no integer NOT NULL CHECK (train_no BETWEEN 12674 AND 12696 AND train_no % 2 = 0),"
    " cmpt integer NOT NULL CHECK (cmpt BETWEEN 1 AND 4),"
    " PRIMARY KEY (train_no, cmpt))",

    // Its last value is one below the largest 64-bit number, which the counter file uses to
    // say that every PNR has been issued; it never wraps.
    "CREATE SEQUENCE pnr_seq AS bigint MINVALUE 1000000000 MAXVALUE 9223372036854775806"
    " START WITH 1000000000 NO CYCLE",

    "CREATE TABLE bookings ("
    " pnr bigint PRIMARY KEY CHECK (pnr >= 0),"
    " user_name text NOT NULL REFERENCES accounts (name),"
    " train_no integer NOT NULL,"
    " origin integer NOT NULL CHECK (origin BETWEEN 0 AND 33),"
    " destination integer NOT NULL CHECK (destination BETWEEN 0 AND 33),"
    " cmpt integer NOT NULL CHECK (cmpt BETWEEN 1 AND 4),"
    " seat integer NOT NULL,"
    " status \"char\" NOT NULL CHECK (status IN ('c', 'w')),"
    " FOREIGN KEY (train_no, cmpt) REFERENCES trains (train_no, cmpt),"
    " CHECK ((status = 'c' AND seat BETWEEN 1 AND 60) OR (status = 'w' AND seat = 0)))",

    "CREATE UNIQUE INDEX bookings_seat_held_once ON bookings (train_no, cmpt, seat)"
    " WHERE status = 'c'",

    "CREATE INDEX bookings_of_user ON bookings (user_name, pnr)",

    "CREATE INDEX bookings_waiting ON bookings (train_no, cmpt, pnr) WHERE status = 'w'",

    "INSERT INTO trains (train_no, cmpt)"
    " SELECT 12674 + 2 * t, c FROM generate_series(0, 11) t, generate_series(1, 4) c",
};

struct table_name {
    std::string schema;
    std::string name;
};

[[nodiscard]] bool ours(const table_name& t, std::string_view current) {
    return t.schema == current &&
           std::find(tables_of_2.begin(), tables_of_2.end(), t.name) != tables_of_2.end();
}

// Whether the tables are those of the version, all of them and no other.
template <std::size_t N>
[[nodiscard]] bool same_tables(const std::vector<table_name>& tables,
                               const std::array<std::string_view, N>& names) {
    return std::equal(tables.begin(), tables.end(), names.begin(), names.end(),
                      [](const table_name& t, std::string_view n) { return t.name == n; });
}

schema_check refused(const connection& c, std::string why) {
    return {schema_state::refused, "The " + c.where() + " " + why};
}

schema_check failed(const connection& c, const rows& r) {
    if (r.status() == outcome::lost) return refused(c, "could not be reached: " + r.message());
    if (r.sqlstate() == "42501")
        return refused(c, "does not let this user create the railway tables: " + r.message());
    return refused(c, "could not be prepared for the railway: " + r.message());
}

// What version 2 adds to the tables of version 1.
schema_check add_routines(connection& c) {
    if (const rows r = c.exec(request_column); !r.ok()) return failed(c, r);
    for (const std::string_view sql : routine_statements())
        if (const rows r = c.exec(sql); !r.ok()) return failed(c, r);
    return {schema_state::ready, {}};
}

schema_check create(connection& c) {
    for (const std::string_view sql : create_statements) {
        const rows r = c.exec(sql);
        if (!r.ok()) return failed(c, r);
    }
    if (const schema_check up = add_routines(c); up.state == schema_state::refused) return up;
    const std::string version = std::to_string(schema_version);
    const std::array<std::string_view, 1> params = {version};
    const rows r = c.exec("INSERT INTO schema_version (version) VALUES ($1)", params);
    if (!r.ok()) return failed(c, r);
    return {schema_state::created, {}};
}

// The tables found, sorted by schema and name, against this desk's; the version as the
// version row says, nothing when it cannot be read. An older version is brought up to date
// when upgrade is set (the caller holds the schema lock), else asked for by state upgrade.
schema_check check_existing(connection& c, const std::vector<table_name>& tables,
                            std::string_view current, std::optional<long long> version,
                            bool upgrade) {
    for (const table_name& t : tables)
        if (!ours(t, current))
            return refused(c, "holds tables of another program (" + t.schema + "." + t.name +
                                  "); the desk needs an empty database or one it made.");
    const bool of_1 = same_tables(tables, tables_of_1);
    if (!of_1 && !same_tables(tables, tables_of_2))
        return refused(c,
                       "holds only some of the railway tables; the desk needs an empty"
                       " database or one it made.");
    if (!version)
        return refused(c,
                       "has no readable railway schema version; the desk needs an empty"
                       " database or one it made.");
    if (*version > schema_version)
        return refused(c, "holds railway data of a newer version (" + std::to_string(*version) +
                              "); this desk reads version " + std::to_string(schema_version) + ".");
    if (*version == 1 && of_1 && !upgrade) return {schema_state::upgrade, {}};
    if (*version == 1 && of_1) {
        if (const schema_check up = add_routines(c); up.state == schema_state::refused) return up;
        if (const rows r = c.exec("UPDATE schema_version SET version = 2"); !r.ok())
            return failed(c, r);
        return {schema_state::upgraded, {}};
    }
    if (*version < schema_version || of_1)
        return refused(
            c, "holds railway data of an unknown version (" + std::to_string(*version) + ").");
    return {schema_state::ready, {}};
}

[[nodiscard]] std::vector<table_name> tables_in(const rows& r, int first_col) {
    std::vector<table_name> tables;
    for (int i = 0; i < r.count(); ++i)
        tables.push_back(
            {std::string(r.text(i, first_col)), std::string(r.text(i, first_col + 1))});
    return tables;
}

schema_check inspect(connection& c, bool create_if_empty) {
    const rows cur = c.exec("SELECT current_schema()");
    if (!cur.ok()) return failed(c, cur);
    if (cur.is_null(0, 0))
        return refused(c, "has no schema to create tables in (check the search_path).");
    const std::string current(cur.text(0, 0));
    const rows r = c.exec(std::string(tables_list) + " ORDER BY 1, 2");
    if (!r.ok()) return failed(c, r);
    const std::vector<table_name> tables = tables_in(r, 0);
    if (tables.empty() && create_if_empty) return create(c);
    if (tables.empty()) return refused(c, "holds no railway data.");
    if (std::none_of(tables.begin(), tables.end(), [&](const table_name& t) {
            return t.name == "schema_version" && ours(t, current);
        }))
        return check_existing(c, tables, current, std::nullopt, true);
    const rows v = c.exec("SELECT version FROM schema_version");
    if (!v.ok()) return failed(c, v);
    return check_existing(c, tables, current, v.count() == 1 ? v.integer(0, 0) : std::nullopt,
                          true);
}

}  // namespace

schema_check ensure_schema_in(connection& c, bool create_if_empty) {
    if (const rows r = c.exec(lock_schema); !r.ok()) return failed(c, r);
    return inspect(c, create_if_empty);
}

std::string check_statement() {
    return "SELECT (SELECT version FROM schema_version), current_schema(), t.* FROM (" +
           std::string(tables_list) + ") t ORDER BY 3, 4";
}

schema_check check_schema(connection& c) {
    // The usual start: the tables there, this version, nothing to lock.
    const rows r = c.exec(check_statement());
    if (!r.ok() && r.sqlstate() == "42P01") return {schema_state::absent, {}};
    if (!r.ok()) return failed(c, r);
    if (r.count() == 0 || r.is_null(0, 1)) return {schema_state::absent, {}};
    return check_existing(c, tables_in(r, 2), r.text(0, 1), r.integer(0, 0), false);
}

schema_check ensure_schema(connection& c) {
    const schema_check found = check_schema(c);
    if (found.state != schema_state::absent && found.state != schema_state::upgrade) return found;
    // A first start, or one that brings the tables up to date: under the lock, so that desks
    // starting at once make them once; read committed, so that a desk that waited for the lock
    // sees what the one before it made.
    if (const rows r = c.exec("BEGIN ISOLATION LEVEL READ COMMITTED"); !r.ok()) return failed(c, r);
    schema_check result = ensure_schema_in(c, true);
    if (result.state == schema_state::refused) {
        (void)c.exec("ROLLBACK");
        return result;
    }
    if (const rows r = c.exec("COMMIT"); !r.ok()) return failed(c, r);
    return result;
}

}  // namespace railway::pg
