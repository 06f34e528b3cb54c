#pragma once
// The database store's bulk pair, for a copy of the railway between stores: every record read
// in the caller's snapshot, and records put into empty tables in the caller's transaction.
#include "store/pg/pg_connection.hpp"
#include "store/railway_records.hpp"

namespace railway::pg {

// Accounts in name order, each with its bookings in the order they were made, and the next
// PNR; nothing (with why) when a query fails.
[[nodiscard]] records_result read_records(connection& c);

// Into tables that hold no railway data: every account, then every booking, each table by one
// COPY; then what the rows must keep together (no free seat while someone waits for it, the
// next PNR above every PNR in use) by one grouped query, and the PNR sequence set last, as it
// is not rolled back with the transaction. progress is told the accounts sent after each one.
[[nodiscard]] copy_result insert_records(connection& c, const railway_records& records,
                                         const copy_progress& progress);

}  // namespace railway::pg
