// A database written out as a new data directory: the records of one snapshot of the database,
// written by the text store as a first start writes its directory.
#include "store/pg/interrupt_watch.hpp"
#include "store/pg/pg_records.hpp"
#include "store/pg/pg_schema.hpp"
#include "store/pg/pg_transfer.hpp"
#include "store/text_store.hpp"

namespace railway::pg {

namespace {

transfer_result refusal(const std::string& why) {
    return {false, "Nothing was exported: " + why};
}

long long bookings_in(const railway_records& r) {
    long long n = 0;
    for (const account_record& a : r.accounts) n += static_cast<long long>(a.bookings.size());
    return n;
}

}  // namespace

transfer_result export_directory(std::string_view conninfo, file_system& fs, const std::string& dir,
                                 const transfer_progress& progress) {
    text_store out(fs, dir);
    if (const auto taken = out.fresh_refusal()) return refusal(*taken);
    connection c{std::string(conninfo), {}, operator_session};
    if (const auto bad = c.check_conninfo()) return {false, *bad};
    if (!c.connect()) return {false, c.cannot_connect()};
    // One snapshot: desks working meanwhile change nothing of what is written. It takes no
    // lock that a desk starting or booking would wait for, and ends before the files are
    // written.
    if (const rows r = c.exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); !r.ok())
        return refusal(r.message());
    const schema_check schema = ensure_schema_in(c, schema_use::read);
    if (schema.state == schema_state::refused) return refusal(schema.refusal);
    const records_result read = read_records(c);
    (void)c.exec("ROLLBACK");
    if (!read.records) return refusal(read.refusal);

    // Before the files, so that a signal is raised again only once what was written is gone.
    const interrupt_watch watch;
    const copy_result written =
        out.write_records(*read.records, progress, [&] { return watch.interrupted(); });
    if (!written.ok) return refusal(written.refusal);
    return {true, "Exported " + std::to_string(read.records->accounts.size()) + " accounts and " +
                      std::to_string(bookings_in(*read.records)) + " bookings from the " +
                      c.where() + " to " + dir + "."};
}

}  // namespace railway::pg
