// A data directory copied into an empty database in one transaction: the text store's records,
// read under its lock once its check has found nothing wrong, put into the tables.
#include <cerrno>

#include "store/pg/pg_records.hpp"
#include "store/pg/pg_schema.hpp"
#include "store/pg/pg_transfer.hpp"
#include "store/text_store.hpp"

namespace railway::pg {

namespace {

transfer_result refusal(const std::string& why) {
    return {false, "Nothing was imported: " + why};
}

// A verifier goes to the server as text, which a NUL would cut short: the account the first
// one is in, or nothing.
const account_record* with_nul(const railway_records& r) {
    for (const account_record& a : r.accounts)
        if (a.verifier.find('\0') != std::string::npos) return &a;
    return nullptr;
}

long long waiting_in(const railway_records& r, long long& bookings) {
    long long waiting = 0;
    for (const account_record& a : r.accounts) {
        bookings += static_cast<long long>(a.bookings.size());
        for (const passenger& p : a.bookings) waiting += p.status == status_waiting;
    }
    return waiting;
}

}  // namespace

transfer_result import_directory(std::string_view conninfo, file_system& fs, const std::string& dir,
                                 const transfer_progress& progress) {
    // Held until the end, so that no desk starts on the directory while it is copied.
    text_store source(fs, dir);
    const records_result read = source.read_records();
    if (!read.records) return refusal(read.refusal);
    const railway_records& records = *read.records;
    if (const account_record* a = with_nul(records))
        return refusal(data_dir_layout(dir).account_path(a->user) +
                       " holds a NUL byte in its verifier.");

    connection c{std::string(conninfo), {}, operator_session};
    if (const auto bad = c.check_conninfo()) return {false, *bad};
    if (!c.connect()) return {false, c.cannot_connect()};
    if (const auto why =
            begin_with_schema(c, "BEGIN ISOLATION LEVEL READ COMMITTED", schema_use::write))
        return refusal(*why);
    const rows held =
        c.exec("SELECT (SELECT count(*) FROM accounts) + (SELECT count(*) FROM bookings)");
    if (!held.ok()) return refusal(held.message());
    if (held.integer(0, 0).value_or(1) != 0)
        return refusal("the " + c.where() +
                       " holds railway data already; import needs an empty database.");

    if (const copy_result in = insert_records(c, records, progress); !in.ok) {
        (void)c.exec("ROLLBACK");
        return refusal(in.refusal);
    }
    const rows commit = c.exec("COMMIT");
    if (!commit.ok())
        return commit.status() == outcome::lost
                   ? transfer_result{false,
                                     "The connection was lost at the end: look whether the"
                                     " database holds the data before importing again."}
                   : refusal(commit.message());
    long long bookings = 0;
    const long long waiting = waiting_in(records, bookings);
    return {true, "Imported " + std::to_string(records.accounts.size()) + " accounts and " +
                      std::to_string(bookings) + " bookings (" + std::to_string(waiting) +
                      " waiting), next PNR " + std::to_string(records.next_pnr) + ", into the " +
                      c.where() + "."};
}

}  // namespace railway::pg
