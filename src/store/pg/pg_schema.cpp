/*
 * Decides at start whether the railway tables in a database can be used, and makes, moves or
 * upgrades them where the session may. One catalogue query collects the facts, and schema_start
 * goes from them to a schema_state or a refusal line for the user. ensure_schema first tries one
 * statement without a lock, and only if that does not settle it opens a transaction, takes an
 * advisory lock and reads the facts again; ensure_schema_in does the locked part inside a caller's
 * transaction. Unqualified table names rely on the session's search_path. schema_damage compares
 * the tables with the lists kept here.
 */
#include "store/pg/pg_schema.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "store/pg/catalogue_sql.hpp"
#include "store/pg/pg_routines.hpp"
#include "store/pg/schema_name.hpp"

namespace railway::pg {

namespace {

// Any number, as long as every desk uses the same one: it keeps two first starts apart.
constexpr std::string_view lock_schema = "SELECT pg_advisory_xact_lock(7243011000)";

// What the version row says of the tables it stands beside.
constexpr std::string_view made_by = "railway-desk";

// The relations of the railway's schema, "name:kind" in name order as the facts list them; and
// those of version 2, which a desk brings up to this version.
constexpr std::string_view our_relations =
    "abandoned_requests:r,accounts:r,bookings:r,pnr_seq:S,schema_version:r,trains:r";
// Compared as a whole string as well as item by item, so the name order matters. It differs from
// our_relations only by abandoned_requests.
constexpr std::string_view relations_of_2 =
    "accounts:r,bookings:r,pnr_seq:S,schema_version:r,trains:r";

// What must never happen is refused by the database itself, whichever program writes. Made
// in the railway's schema, which the session's search_path names.
constexpr std::array<std::string_view, 9> create_statements = {
    "CREATE TABLE schema_version ("
    " one boolean PRIMARY KEY DEFAULT true CHECK (one),"
    " version integer NOT NULL,"
    " program text NOT NULL CHECK (program = 'railway-desk'))",

    "CREATE TABLE accounts ("
    " name text PRIMARY KEY CHECK (name ~ '^[A-Za-z0-9]{{min_user_name},{max_user_name}}$'),"
    " verifier text NOT NULL CHECK (verifier ~ '^[^[:space:]]+$'))",

    // One row per compartment of every train: the row a change of that compartment locks.
    "CREATE TABLE trains ("
    " train_no integer NOT NULL CHECK (train_no BETWEEN {first_train_no} AND {last_train_no}"
    " AND train_no % {train_no_step} = 0),"
    " cmpt integer NOT NULL CHECK (cmpt BETWEEN 1 AND {compartments}),"
    " PRIMARY KEY (train_no, cmpt))",

    // Its last value is one below the largest 64-bit number, which the counter file uses to
    // say that every PNR has been issued; it never wraps.
    "CREATE SEQUENCE pnr_seq AS bigint MINVALUE {first_pnr} MAXVALUE {last_pnr}"
    " START WITH {first_pnr} NO CYCLE",

    "CREATE TABLE bookings ("
    " pnr bigint PRIMARY KEY CHECK (pnr >= 0),"
    " user_name text NOT NULL REFERENCES accounts (name),"
    " train_no integer NOT NULL,"
    " origin integer NOT NULL CHECK (origin BETWEEN 0 AND {last_station}),"
    " destination integer NOT NULL CHECK (destination BETWEEN 0 AND {last_station}),"
    " cmpt integer NOT NULL CHECK (cmpt BETWEEN 1 AND {compartments}),"
    " seat integer NOT NULL,"
    " status \"char\" NOT NULL CHECK (status IN ('c', 'w')),"
    " FOREIGN KEY (train_no, cmpt) REFERENCES trains (train_no, cmpt),"
    " CHECK ((status = 'c' AND seat BETWEEN 1 AND {seats}) OR (status = 'w' AND seat = 0)))",

    "CREATE UNIQUE INDEX bookings_seat_held_once ON bookings (train_no, cmpt, seat)"
    " WHERE status = 'c'",

    "CREATE INDEX bookings_of_user ON bookings (user_name, pnr)",

    "CREATE INDEX bookings_waiting ON bookings (train_no, cmpt, pnr) WHERE status = 'w'",

    "INSERT INTO trains (train_no, cmpt)"
    " SELECT {first_train_no} + {train_no_step} * t, c FROM generate_series(0, {last_train}) t,"
    " generate_series(1, {compartments}) c",
};

// The names PostgreSQL gives what the statements above make (and gave what an older desk
// made in schema public): what --check looks for.
constexpr std::string_view our_constraints =
    "{schema_version_pkey,schema_version_one_check,schema_version_program_check,"
    "accounts_pkey,accounts_name_check,accounts_verifier_check,"
    "trains_pkey,trains_train_no_check,trains_cmpt_check,"
    "bookings_pkey,bookings_pnr_check,bookings_user_name_fkey,bookings_origin_check,"
    "bookings_destination_check,bookings_cmpt_check,bookings_status_check,"
    "bookings_train_no_cmpt_fkey,bookings_check,bookings_request_id_key,abandoned_requests_pkey}";
// Only the indexes made by CREATE INDEX; those behind primary keys and the unique request id are
// covered by their constraints. Like the other two lists it is a PostgreSQL array literal, read
// with $1::text[].
constexpr std::string_view our_indexes =
    "{bookings_seat_held_once,bookings_of_user,bookings_waiting}";
// Each entry is "table.column", which schema_damage cuts at the dot: "bookings.seat" looks up
// column seat of table bookings.
constexpr std::string_view our_not_nulls =
    "{schema_version.version,schema_version.program,accounts.verifier,trains.train_no,"
    "trains.cmpt,bookings.user_name,bookings.train_no,bookings.origin,bookings.destination,"
    "bookings.cmpt,bookings.seat,bookings.status}";

// An older desk's layout: the same tables, in schema public, with a version row of 1 and no
// program column, moved into the railway's schema in the transaction that finds them.
std::vector<std::string> move_statements() {
    const std::string to = " SET SCHEMA " + std::string(railway_schema);
    // The order matters: the schema must exist before anything moves into it, and the unqualified
    // schema_version of the last statements is found only after its move. The default fills
    // program in the row that is already there, which NOT NULL would otherwise refuse; it is then
    // dropped, so that a later insert must name its program, as in a newly made table.
    return {"CREATE SCHEMA " + std::string(railway_schema),
            "ALTER TABLE public.schema_version" + to,
            "ALTER TABLE public.accounts" + to,
            "ALTER TABLE public.trains" + to,
            "ALTER TABLE public.bookings" + to,
            "ALTER SEQUENCE public.pnr_seq" + to,
            "ALTER TABLE schema_version ADD COLUMN program text NOT NULL DEFAULT 'railway-desk'"
            " CHECK (program = 'railway-desk')",
            "ALTER TABLE schema_version ALTER COLUMN program DROP DEFAULT",
            "UPDATE schema_version SET version = " + std::to_string(schema_version)};
}
// In name order and without kinds, the form in which facts_sql lists what it finds in schema
// public, because older_layout compares the two as whole strings.
constexpr std::string_view older_names = "accounts,bookings,pnr_seq,schema_version,trains";

// The items of a list "a:r,b:S".
std::vector<std::string_view> items_of(std::string_view list) {
    // The items are views into the caller's text, which must outlive them.
    std::vector<std::string_view> items;
    while (!list.empty()) {
        const std::string_view item = list.substr(0, list.find(','));
        // The comma goes with its item, but the last item has none, hence the min. For "a:r,b:S"
        // the first pass drops 4 of 7 characters and leaves "b:S"; the second would drop 4 of 3,
        // so it drops 3 and the loop ends.
        list.remove_prefix(std::min(list.size(), item.size() + 1));
        items.push_back(item);
    }
    return items;
}

// The relations of one list (name and kind) that the other does not hold, by name:
// "railway.a, railway.b".
std::string outside(std::string_view list, std::string_view of) {
    // Whole items are compared, so a relation of the right name but another kind counts as absent:
    // "trains:v" is outside a list that holds "trains:r". It looks one way only; in_our_schema
    // swaps the arguments to find foreign relations and then missing ones.
    const std::vector<std::string_view> others = items_of(of);
    std::string out;
    for (const std::string_view item : items_of(list))
        if (std::find(others.begin(), others.end(), item) == others.end())
            out += (out.empty() ? "" : ", ") + std::string(railway_schema) + "." +
                   std::string(item.substr(0, item.find(':')));
    return out;
}

// The oid of a relation of the railway's schema ($1), found in the catalogue: a lookup by name
// would need a right on the schema that a refused role may not have.
std::string relation(std::string_view name, std::string_view schema = "$1") {
    // A relation that is not there gives a null oid, not an error. The schema argument goes into
    // the SQL as written, so it must be a parameter like $1 or a literal with its own quotes, like
    // 'public'.
    return "(SELECT c.oid FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
           " WHERE n.nspname = " +
           std::string(schema) + " AND c.relname = '" + std::string(name) + "')";
}

// SQL true when this session holds the privilege on the railway's relation; false, not an
// error, when the relation is not there.
std::string privilege(std::string_view kind, std::string_view name, std::string_view what) {
    // The privilege functions return null for a null oid, and coalesce turns that into false.
    return "coalesce(has_" + std::string(kind) + "_privilege(" + relation(name) + ", '" +
           std::string(what) + "'), false)";
}

// Adds no parentheses, so each part must bind at least as tightly as AND; a part with a bare OR
// would change the meaning of the whole.
std::string all_of(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : " AND ") + p;
    return s;
}

// Everything the start decides on, in one statement that reads only the catalogue.
std::string facts_sql() {
    // to_regnamespace gives null for a schema that does not exist, where a cast to regnamespace
    // would raise an error and end the caller's transaction.
    const std::string usage = "coalesce(has_schema_privilege(to_regnamespace($1), 'USAGE'), false)";
    const std::string may_read = all_of(
        {usage, privilege("table", "accounts", "SELECT"), privilege("table", "bookings", "SELECT"),
         privilege("table", "trains", "SELECT"), privilege("table", "schema_version", "SELECT"),
         privilege("sequence", "pnr_seq", "SELECT")});
    // Writing includes all that reading needs. UPDATE on trains is asked for because PostgreSQL
    // wants it of a role that locks rows there, and a change locks its compartment's row.
    const std::string may_write =
        all_of({may_read, privilege("table", "accounts", "INSERT"),
                privilege("table", "bookings", "INSERT"), privilege("table", "bookings", "UPDATE"),
                privilege("table", "bookings", "DELETE"), privilege("table", "trains", "UPDATE"),
                privilege("sequence", "pnr_seq", "USAGE")});
    // The order of the columns is a contract: facts_of reads 0 to 15 by position, and
    // check_statement appends 16 and 17. A new fact must be added in all these places. The relkind
    // filter takes tables, views and sequences but not indexes, so the indexes made here are not
    // mistaken for foreign relations.
    return "SELECT current_setting('transaction_read_only') = 'on', pg_is_in_recovery(),"
           " has_database_privilege(current_database(), 'CREATE'),"
           " to_regnamespace($1) IS NOT NULL,"
           " coalesce(has_schema_privilege(to_regnamespace($1), 'CREATE'), false),"
           " coalesce((SELECT string_agg(c.relname || ':' || c.relkind::text, ',' ORDER BY"
           " c.relname) FROM pg_class c WHERE c.relnamespace = to_regnamespace($1)"
           " AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S')), ''),"
           " (SELECT count(*) FROM pg_attribute WHERE attrelid = " +
           relation("schema_version") +
           " AND NOT attisdropped AND attname IN ('version', 'program')) = 2,"
           " (SELECT count(*) FROM pg_attribute WHERE attrelid ="
           " " +
           relation("schema_version", "'public'") +
           " AND NOT attisdropped AND attname = 'version'"
           " AND atttypid = 'integer'::regtype) = 1"
           " AND NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid ="
           " " +
           relation("schema_version", "'public'") +
           " AND NOT attisdropped AND attname = 'program'),"
           " coalesce((SELECT string_agg(c.relname, ',' ORDER BY c.relname) FROM pg_class c"
           " WHERE c.relnamespace = to_regnamespace('public') AND c.relname IN"
           " ('accounts', 'bookings', 'pnr_seq', 'schema_version', 'trains')), ''),"
           " current_user::text,"
           " (SELECT pg_get_userbyid(datdba)::text FROM pg_database"
           " WHERE datname = current_database()),"
           " coalesce((SELECT pg_get_userbyid(nspowner)::text FROM pg_namespace"
           " WHERE oid = to_regnamespace($1)), ''),"
           " coalesce((SELECT pg_get_userbyid(relowner)::text FROM pg_class WHERE oid = coalesce(" +
           relation("accounts") + ", " + relation("schema_version", "'public'") + ")), ''), " +
           may_read + ", " + may_write + ", current_database()::text";
}

// What versions 3 to 5 add to the tables of version 2.
[[nodiscard]] rows add_routines(connection& c) {
    // Must run inside a transaction: the first failure is returned at once, and what was done
    // before it goes away only with the caller's rollback.
    if (rows r = c.exec(request_column); !r.ok()) return r;
    for (const std::string_view sql : routine_statements())
        if (rows r = c.exec(with_catalogue(sql)); !r.ok()) return r;
    // No WHERE is needed: the callers have seen exactly one version row. It is written last, after
    // everything that it vouches for.
    return c.exec("UPDATE schema_version SET version = " + std::to_string(schema_version));
}

// What this version changes of versions 3 and 4: the same functions, made over to do the same
// work with less time under the compartment's lock, and most of it with the lock shared. A role
// that may not replace them (not their owner) gets an error 42501 and uses them as they are.
[[nodiscard]] rows replace_routines(connection& c) {
    // Picks out the statements that make functions. The others are skipped, since this is reached
    // only when every name in our_relations is already there.
    constexpr std::string_view create = "CREATE FUNCTION ";
    for (const std::string_view sql : routine_statements()) {
        if (!sql.starts_with(create)) continue;
        // Cuts off the 16 characters of the prefix and puts the replacing form before the rest.
        // Replacing keeps a function's owner and grants, which a drop would lose, but PostgreSQL
        // does not let it change the return type or the names of input parameters; a routine
        // changed that way needs another path.
        const std::string replace =
            "CREATE OR REPLACE FUNCTION " + with_catalogue(sql.substr(create.size()));
        if (rows r = c.exec(replace); !r.ok()) return r;
    }
    return c.exec("UPDATE schema_version SET version = " + std::to_string(schema_version));
}

// What facts_sql found, its members in the order of the query's columns. Changing the order here
// means changing facts_of and the query too.
struct schema_facts {
    bool read_only = false;
    bool standby = false;
    bool may_create_schema = false;
    bool has_schema = false;
    bool may_create_in_schema = false;
    // Items "name:kind" in name order; empty when the schema is not there or holds no table, view
    // or sequence.
    std::string relations;
    // True when schema_version has both a version and a program column, so that both can be asked
    // for in one SELECT.
    bool version_columns = false;
    // True when public.schema_version has an integer version column and no program column, the
    // mark of an older desk's layout.
    bool older_version_column = false;
    // Which of the five older names exist in public, whoever made them; alone it does not prove an
    // older desk.
    std::string older_names;
    std::string user;
    std::string database_owner;
    std::string schema_owner;
    // The owner of accounts in the railway's schema, else of public.schema_version; empty when
    // neither is there. Refusals name this role as the one to ask.
    std::string tables_owner;
    bool may_read = false;
    bool may_write = false;
    std::string database;
};

schema_facts facts_of(const rows& r) {
    // PostgreSQL sends a boolean as the text "t" or "f".
    const auto flag = [&](int col) { return r.text(0, col) == "t"; };
    const auto text = [&](int col) { return std::string(r.text(0, col)); };
    // Filled by position, so two neighbours of the same type could change places without the
    // compiler noticing.
    return {flag(0), flag(1), flag(2),  flag(3),  flag(4),  text(5),  flag(6),  flag(7),
            text(8), text(9), text(10), text(11), text(12), flag(13), flag(14), text(15)};
}

// One start, run once within a transaction that the caller began. It never commits, and rolls back
// only to its own savepoint; after a refusal the caller must roll back, since some steps may
// already have been taken.
class schema_start {
  public:
    schema_start(connection& c, schema_use use) : c_(c), use_(use) {}

    schema_check run() {
        const std::array<std::string_view, 1> schema = {railway_schema};
        const rows r = c_.exec(facts_sql(), schema);
        if (!r.ok() || r.count() != 1) return failed(r);
        f_ = facts_of(r);
        // Refused before any step is tried, so that the user gets a reason instead of a failed
        // CREATE. Readers go on, since a standby can serve them.
        if (use_ == schema_use::write && (f_.read_only || f_.standby)) return read_only();
        // The railway's schema comes before schema public: once it exists, older tables left in
        // public are not looked at.
        if (f_.has_schema) return in_our_schema();
        if (const auto older = older_layout()) return *older;
        if (use_ == schema_use::read)
            return refused_line("There are no railway tables in the " + c_.where() + ".");
        // Checked before CREATE SCHEMA, because the facts name the owner who can help; the
        // server's error would not.
        if (!f_.may_create_schema)
            return refused_line("Role " + f_.user + " may not make the railway tables in the " +
                                c_.where() + ": ask the database's owner (role " +
                                f_.database_owner + ") to start the first desk, or for GRANT " +
                                "CREATE ON DATABASE " + quoted(f_.database) + " TO " +
                                quoted(f_.user) + ".");
        if (const rows made = c_.exec("CREATE SCHEMA " + std::string(railway_schema)); !made.ok())
            return failed(made);
        return create();
    }

  private:
    schema_check in_our_schema() {
        // The checks run from what the catalogue shows to what needs rights on the tables: foreign
        // relations, the version columns, missing tables, read rights, and only then the version
        // row.
        if (f_.relations.empty()) return in_an_empty_schema();
        if (const std::string foreign = outside(f_.relations, our_relations); !foreign.empty())
            return not_ours(foreign);
        if (!f_.version_columns) return not_ours(std::string(railway_schema) + ".schema_version");
        // The version is not known yet, so only the relations of version 2 are asked for, which
        // later versions hold as well. The full list is checked once the version is read.
        if (const std::string missing = outside(relations_of_2, f_.relations); !missing.empty())
            return only_some(missing);
        // Its version row cannot be read without the rights to it.
        if (!f_.may_read) return no_grant();
        const rows r = c_.exec("SELECT version, program FROM schema_version");
        if (!r.ok()) return failed(r);
        // Without exactly one row there is no version, and the test below then stops before it
        // reads text from a row that may not exist.
        const auto version = r.count() == 1 ? r.integer(0, 0) : std::nullopt;
        if (!version || r.text(0, 1) != made_by)
            return not_ours(std::string(railway_schema) + ".schema_version");
        if (*version > schema_version)
            return refused(c_, "holds railway data of a newer version (" +
                                   std::to_string(*version) + "); this desk reads version " +
                                   std::to_string(schema_version) + ".");
        // Both must agree. A row that says 2 beside an abandoned_requests table is not taken for
        // version 2; it falls to the next test and is refused as unknown.
        if (*version == 2 && f_.relations == relations_of_2) return of_version_2();
        if (*version < 3)
            return refused(
                c_, "holds railway data of an unknown version (" + std::to_string(*version) + ").");
        // From version 3 on abandoned_requests belongs to the tables: a row that says 4 without
        // that table is refused here, not repaired.
        if (const std::string missing = outside(our_relations, f_.relations); !missing.empty())
            return only_some(missing);
        // Only versions 3 and 4 get this far and are still below 5.
        if (*version < schema_version) return of_older_functions();
        if (use_ == schema_use::write && !f_.may_write) return no_grant();
        return {schema_state::ready, {}};
    }

    schema_check only_some(const std::string& missing) const {
        return refused(c_, "holds only some of the railway tables (" + missing +
                               " missing); nothing was changed.");
    }

    // Read as it stands; brought up to this version by a desk that may make what it adds.
    schema_check of_version_2() {
        if (use_ == schema_use::read) return {schema_state::ready, {}};
        if (!f_.may_create_in_schema)
            return refused(c_,
                           "holds railway tables of version 2; start a desk on it once as"
                           " their owner (role " +
                               f_.tables_owner + ") to bring them up to version " +
                               std::to_string(schema_version) + ".");
        if (const rows r = add_routines(c_); !r.ok()) return failed(r);
        // Tested after the additions, so a refusal here relies on the caller's rollback to undo
        // them.
        if (!f_.may_write) return no_grant();
        return {schema_state::upgraded, {}};
    }

    // The functions of versions 3 and 4 do what this version's do, only more slowly: made over by a
    // desk that may replace them, used as they are by one that may not.
    schema_check of_older_functions() {
        if (use_ == schema_use::write && !f_.may_write) return no_grant();
        // Having the right to create in the schema does not mean owning the functions; whether
        // they may be replaced shows only when it is tried.
        if (use_ == schema_use::read || !f_.may_create_in_schema) return {schema_state::ready, {}};
        // An error aborts the whole PostgreSQL transaction. Without the savepoint a refused
        // replacement would also block what the caller does next, such as an import that fills the
        // tables.
        if (const rows r = c_.exec("SAVEPOINT railway_routines"); !r.ok()) return failed(r);
        if (const rows r = replace_routines(c_); !r.ok()) {
            // 42501 is insufficient privilege, the one error that is expected here; anything else
            // is a real failure.
            if (r.sqlstate() != "42501") return failed(r);
            if (const rows back = c_.exec("ROLLBACK TO SAVEPOINT railway_routines"); !back.ok())
                return failed(back);
            // Going back also undoes functions already replaced and leaves the version row as it
            // was, so the next start as a writer comes here again.
            return {schema_state::ready, {}};
        }
        return {schema_state::upgraded, {}};
    }

    // A schema made for the desk by an administrator, for a role that may create in it only.
    schema_check in_an_empty_schema() {
        if (use_ == schema_use::read)
            return refused_line("There are no railway tables in the " + c_.where() + ".");
        if (!f_.may_create_in_schema)
            return refused_line("Role " + f_.user + " may not make the railway tables in schema " +
                                std::string(railway_schema) + " of the " + c_.where() +
                                ": ask its owner (role " + f_.schema_owner +
                                ") for GRANT CREATE ON SCHEMA " + std::string(railway_schema) +
                                " TO " + quoted(f_.user) + ".");
        return create();
    }

    // Nothing means that there is no older layout here and run goes on; a value, moved or refused,
    // ends the start.
    std::optional<schema_check> older_layout() {
        if (!f_.older_version_column) return std::nullopt;
        const rows r = c_.exec("SELECT version FROM public.schema_version");
        if (!r.ok()) return failed(r);
        // A schema_version table in public that does not hold a single row of 1 is taken for
        // another program's. It is left alone, and the railway gets its own schema beside it.
        if (r.count() != 1 || r.integer(0, 0) != 1) return std::nullopt;
        if (f_.older_names != older_names)
            return refused(c_,
                           "holds some of the tables an older desk made in schema public"
                           " (" +
                               f_.older_names +
                               "), but not all of them; nothing was read or changed.");
        if (use_ == schema_use::read)
            return refused(c_,
                           "holds the railway tables in schema public, where an older desk made"
                           " them; start a desk on it once to move them into schema " +
                               std::string(railway_schema) + ".");
        const std::string as_owner = "start a desk on it once as their owner (role " +
                                     f_.tables_owner + ") to move them into schema " +
                                     std::string(railway_schema) + ".";
        if (!f_.may_create_schema)
            return refused(c_,
                           "holds the railway tables in schema public, where an older desk"
                           " made them; " +
                               as_owner);
        for (const std::string& sql : move_statements()) {
            const rows moved = c_.exec(sql);
            // Moving a table takes its owner, which the facts do not test, so the server's refusal
            // is caught here and worded. The transaction is aborted by then, and the caller's
            // rollback undoes the moves already made.
            if (moved.sqlstate() == "42501")
                return refused(c_,
                               "holds the railway tables in schema public, where an older"
                               " desk made them, and role " +
                                   f_.user + " may not move them; " + as_owner);
            if (!moved.ok()) return failed(moved);
        }
        // The moved tables have the layout of version 2, so they need the same additions.
        if (const rows r = add_routines(c_); !r.ok()) return failed(r);
        return schema_check{schema_state::moved, {}};
    }

    schema_check create() {
        // Run in array order: accounts and trains must exist before the foreign keys of bookings
        // refer to them.
        for (const std::string_view sql : create_statements) {
            const rows r = c_.exec(with_catalogue(sql));
            if (!r.ok()) return failed(r);
        }
        // Kept out of create_statements so that new tables and tables of version 2 get the column
        // from the same text. Its UNIQUE makes the constraint that our_constraints lists as
        // bookings_request_id_key.
        if (const rows r = c_.exec(request_column); !r.ok()) return failed(r);
        for (const std::string_view sql : routine_statements())
            if (const rows r = c_.exec(with_catalogue(sql)); !r.ok()) return failed(r);
        // The parameters are views, so this string must live until the insert has run.
        const std::string version = std::to_string(schema_version);
        const std::array<std::string_view, 2> params = {version, made_by};
        const rows r =
            c_.exec("INSERT INTO schema_version (version, program) VALUES ($1, $2)", params);
        if (!r.ok()) return failed(r);
        return {schema_state::created, {}};
    }

    schema_check read_only() const {
        // The standby is tested first, because a standby also reports its transactions as
        // read-only, and advice about the role's settings would mislead there.
        return refused(c_, f_.standby
                               ? "is a standby server, which takes no writes; the desk needs the"
                                 " primary."
                               : "takes no writes from role " + f_.user +
                                     " (its transactions are read-only:"
                                     " default_transaction_read_only); the desk needs a role"
                                     " that may write.");
    }

    schema_check not_ours(const std::string& which) const {
        return refused(c_, "holds tables of another program in schema " +
                               std::string(railway_schema) + " (" + which +
                               "); the desk keeps its own tables there and needs the schema"
                               " for itself.");
    }

    schema_check no_grant() const {
        // The schema's name is the program's own constant and goes in as it is; the role's name
        // comes from the server and must be quoted to make a statement that can be pasted.
        const std::string s(railway_schema);
        const std::string role = quoted(f_.user);
        const std::string grants =
            use_ == schema_use::write
                ? "GRANT USAGE ON SCHEMA " + s + " TO " + role +
                      "; GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + s +
                      " TO " + role + "; GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA " +
                      s + " TO " + role
                : "GRANT USAGE ON SCHEMA " + s + " TO " + role +
                      "; GRANT SELECT ON ALL TABLES IN SCHEMA " + s + " TO " + role +
                      "; GRANT SELECT ON ALL SEQUENCES IN SCHEMA " + s + " TO " + role;
        return refused_line("Role " + f_.user + " may not " +
                            (use_ == schema_use::write ? "write" : "read") +
                            " the railway tables in the " + c_.where() +
                            ": ask their owner (role " + f_.tables_owner + ") for " + grants + ".");
    }

    std::string quoted(const std::string& name) const {
        // An empty result means that quoting failed; the bare name still leaves the user a
        // readable line.
        const std::string q = c_.quote_identifier(name);
        return q.empty() ? name : q;
    }

    static schema_check refused_line(std::string line) {
        return {schema_state::refused, std::move(line)};
    }
    static schema_check refused(const connection& c, const std::string& why) {
        // The reason continues a sentence that starts with the database, so it must begin with a
        // verb: "holds ...", "takes no writes ...".
        return refused_line("The " + c.where() + " " + why);
    }
    schema_check failed(const rows& r) const {
        // After a lost connection the server's message is no help, so the connection words the
        // line itself.
        if (r.status() == outcome::lost) return refused_line(c_.cannot_connect());
        return refused(c_, "could not be prepared for the railway: " + r.message());
    }

    connection& c_;
    schema_use use_;
    // Empty until run has read the facts; the private steps rely on it being filled.
    schema_facts f_;
};

}  // namespace

schema_check ensure_schema_in(connection& c, schema_use use) {
    // A reader makes nothing, and its snapshot sees the tables either whole or not at all, so
    // it keeps no desk from starting.
    if (use == schema_use::read) return schema_start(c, use).run();
    // The lock lasts until the transaction ends, so the caller must have begun one: outside a
    // transaction it would be released as soon as this statement is done, and two first starts
    // could overlap.
    if (const rows r = c.exec(lock_schema); !r.ok()) {
        if (r.status() == outcome::lost) return {schema_state::refused, c.cannot_connect()};
        return {schema_state::refused,
                "The " + c.where() + " could not be prepared for the railway: " + r.message()};
    }
    return schema_start(c, use).run();
}

std::optional<std::string> begin_with_schema(connection& c, std::string_view begin,
                                             schema_use use) {
    // For a writer the isolation level given matters: under repeatable read the snapshot is taken
    // before the wait for the lock, and tables that another desk made during that wait would not
    // be seen.
    if (const rows r = c.exec(begin); !r.ok()) return r.message();
    const schema_check schema = ensure_schema_in(c, use);
    // The transaction is still open here, and the caller has to end it.
    if (schema.state == schema_state::refused) return schema.refusal;
    return std::nullopt;
}

std::span<const std::string_view> table_statements() {
    // The array has static storage, so the span stays valid for the whole run. The request id
    // column and the routines are not in it.
    return create_statements;
}

std::string check_statement() {
    // The schema's name is the program's own constant, so it may stand in the text.
    std::string sql = facts_sql();
    // These become columns 16 and 17. When schema_version does not exist, the whole statement
    // fails, which ensure_schema takes as a sign to look again under the lock.
    sql += ", (SELECT version FROM schema_version), (SELECT program FROM schema_version)";
    std::string name = "'";
    name += railway_schema;
    name += '\'';
    // The search resumes at the name just put in, which holds no "$1" itself, so each pass moves
    // on to the next placeholder. The finished statement takes no parameters.
    for (std::size_t at = sql.find("$1"); at != std::string::npos; at = sql.find("$1", at))
        sql.replace(at, 2, name);
    return sql;
}

schema_check ensure_schema(connection& c) {
    // The usual start: the tables there, this version, this role may write; nothing locked.
    // Anything else (no tables, an older version, a refusal to word) is looked at again
    // under the lock.
    if (const rows r = c.exec(check_statement()); r.ok() && r.count() == 1) {
        const schema_facts f = facts_of(r);
        // Only an exact match ends the start here, with the list of relations compared as a whole.
        // Versions 3 and 4 fail the test and go on to have their functions replaced.
        if (!f.read_only && !f.standby && f.has_schema && f.relations == our_relations &&
            f.version_columns && f.may_read && f.may_write && r.integer(0, 16) == schema_version &&
            r.text(0, 17) == made_by)
            return {schema_state::ready, {}};
    } else if (r.status() == outcome::lost) {
        return {schema_state::refused, c.cannot_connect()};
    }
    // Read committed, so that a desk that waited for the lock sees what the one before made.
    if (const rows r = c.exec("BEGIN ISOLATION LEVEL READ COMMITTED"); !r.ok())
        return {schema_state::refused, c.cannot_connect()};
    // Another desk may have made the tables during the wait for the lock; this one then finds them
    // whole and reports ready, not created.
    schema_check result = ensure_schema_in(c, schema_use::write);
    // Takes back half-made tables and gives up the lock. The result of the rollback is dropped
    // because the refusal already says what went wrong.
    if (result.state == schema_state::refused) {
        (void)c.exec("ROLLBACK");
        return result;
    }
    // Nothing made above lasts until this succeeds, so a failed commit turns even created or
    // upgraded into a refusal.
    if (const rows r = c.exec("COMMIT"); !r.ok())
        return {
            schema_state::refused,
            r.status() == outcome::lost
                ? c.cannot_connect()
                : "The " + c.where() + " could not be prepared for the railway: " + r.message()};
    return result;
}

std::vector<std::string> schema_damage(connection& c) {
    // A query that returns one text for each thing missing, and the words to put before it. An
    // empty param means that the query takes none.
    struct probe {
        std::string_view sql;
        std::string_view param;
        std::string_view says;
    };
    // The three lists go in as parameters, so with_catalogue, which fills placeholders in braces,
    // is given only the SQL and not the braces of the array literals.
    const std::array<probe, 4> probes = {{
        {"SELECT t || ' ' || c FROM generate_series({first_train_no}, {last_train_no},"
         " {train_no_step}) t, generate_series(1, {compartments}) c"
         " WHERE NOT EXISTS (SELECT 1 FROM trains WHERE train_no = t AND cmpt = c)"
         " ORDER BY t, c",
         "", "compartment row missing (train, compartment): "},
        {"SELECT e FROM unnest($1::text[]) e WHERE NOT EXISTS (SELECT 1 FROM pg_constraint"
         " WHERE conname = e AND connamespace = to_regnamespace(current_schema()))",
         our_constraints, "constraint missing: "},
        {"SELECT e FROM unnest($1::text[]) e WHERE NOT EXISTS (SELECT 1 FROM pg_class"
         " WHERE relname = e AND relkind = 'i' AND relnamespace ="
         " to_regnamespace(current_schema()))",
         our_indexes, "index missing: "},
        {"SELECT e FROM unnest($1::text[]) e WHERE NOT EXISTS (SELECT 1 FROM pg_attribute"
         " WHERE attrelid = to_regclass(split_part(e, '.', 1)) AND attname = split_part(e, '.', 2)"
         " AND attnotnull AND NOT attisdropped)",
         our_not_nulls, "NOT NULL missing: "},
    }};
    std::vector<std::string> lines;
    for (const probe& p : probes) {
        const std::array<std::string_view, 1> params = {p.param};
        const std::string sql = with_catalogue(p.sql);
        const rows r = p.param.empty() ? c.exec(sql) : c.exec(sql, params);
        // Lines found so far are dropped: the failed statement has aborted the caller's
        // transaction, so the remaining probes could not run and the list would be incomplete.
        if (!r.ok()) return {"the database could not be read: " + r.message()};
        for (int i = 0; i < r.count(); ++i)
            lines.push_back(std::string(p.says) + std::string(r.text(i, 0)));
    }
    return lines;
}

}  // namespace railway::pg
