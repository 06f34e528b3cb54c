#pragma once
// The desk's tables in a database: made on first use in an empty database, recognised by
// their version row afterwards, and never laid over another program's tables.
#include <string>

#include "store/pg/pg_connection.hpp"

namespace railway::pg {

// The version these sources make and read.
inline constexpr int schema_version = 2;

enum class schema_state {
    // The database was empty; the tables are made now.
    created,
    // Tables of the version before, brought up to this one now.
    upgraded,
    ready,
    // Nothing was changed; see the line.
    refused,
    // Found by check_schema alone: no railway tables, or tables of the version before.
    absent,
    upgrade,
};

struct schema_check {
    schema_state state = schema_state::refused;
    std::string refusal;
};

// Makes the tables in an empty database, or checks that the ones there are this desk's (in one
// statement, without a lock, when they are of this version). Two desks starting at once on an
// empty database make them once.
[[nodiscard]] schema_check ensure_schema(connection& c);

// Checks in one statement, outside any transaction or within the caller's, that the tables
// there are this desk's, of this version; takes no lock and changes nothing.
[[nodiscard]] schema_check check_schema(connection& c);
// The one statement check_schema sends.
[[nodiscard]] std::string check_statement();

// The same inside a transaction the caller has begun and will end, so that making the tables
// and filling them are one; a refusal leaves the transaction aborted or to be rolled back.
// Without create_if_empty an empty database is refused.
[[nodiscard]] schema_check ensure_schema_in(connection& c, bool create_if_empty);

}  // namespace railway::pg
