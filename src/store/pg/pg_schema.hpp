#pragma once
// The desk's tables in a database: kept in a schema of their own, made there on first use,
// recognised by their version row afterwards; another program's tables, whatever their
// names, are never read or written.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/pg/pg_connection.hpp"

namespace railway::pg {

// The version these sources make and read. Version 1 kept the tables in schema public;
// version 2 had no functions for the changes (pg_routines) and no request ids; the functions
// of versions 3 and 4 did the same work as version 5's, but every booking and cancellation took
// its compartment alone (version 3's for longer), so that desks on one compartment went one at
// a time.
inline constexpr int schema_version = 5;

enum class schema_state {
    // There were no railway tables; they are made now.
    created,
    // An older desk's tables in schema public were moved into the railway's schema.
    moved,
    // Tables of version 2 or 3, brought up to this one now.
    upgraded,
    ready,
    // Nothing was changed; see the line.
    refused,
};

struct schema_check {
    schema_state state = schema_state::refused;
    std::string refusal;
};

// What the caller is about to do with the tables: a desk or an import writes them, and makes
// them when there are none; a check or an export only reads, and changes nothing.
enum class schema_use { write, read };

// Makes the tables where there are none, or checks that the ones there are this desk's and
// that this session may use them as asked: in one statement, without a transaction or a lock,
// when they are there and of this version. Two desks starting at once make them once.
[[nodiscard]] schema_check ensure_schema(connection& c);

// The statements that make the tables, before their placeholders are filled in
// (catalogue_sql.hpp).
[[nodiscard]] std::span<const std::string_view> table_statements();

// The one statement with which a start finds the tables ready.
[[nodiscard]] std::string check_statement();

// The same inside a transaction the caller has begun and will end, so that making the tables
// and filling them are one; a refusal leaves the transaction aborted or to be rolled back.
[[nodiscard]] schema_check ensure_schema_in(connection& c, schema_use use);

// Begins a transaction with the statement given and, within it, the same; nothing when both
// went, else the line that says why not.
[[nodiscard]] std::optional<std::string> begin_with_schema(connection& c, std::string_view begin,
                                                           schema_use use);

// What the schema makes and the tables no longer hold: a compartment row, a constraint, an
// index or a NOT NULL, one line each; empty when all is there. Within the caller's
// transaction, once ensure_schema_in has found the tables to be ours.
[[nodiscard]] std::vector<std::string> schema_damage(connection& c);

}  // namespace railway::pg
