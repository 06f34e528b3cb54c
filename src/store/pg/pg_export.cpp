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

}  // namespace

transfer_result export_directory(std::string_view conninfo, file_system& fs, const std::string& dir,
                                 const transfer_progress& progress) {
    text_store out(fs, dir);
    if (const auto taken = out.fresh_refusal()) return refusal(*taken);
    connection c{std::string(conninfo), {}, operator_session};
    if (const auto bad = c.check_conninfo()) return {false, *bad};
    if (!c.connect()) return {false, c.cannot_connect()};
    // One snapshot: desks working meanwhile change nothing of what is written. It takes no
    // lock that a desk starting or booking would wait for, and is read while the files are
    // written.
    if (const auto why = begin_with_schema(c, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY",
                                           schema_use::read))
        return refusal(*why);
    std::string why;
    auto records = record_cursor::open(c, why);
    if (!records) return refusal(why);
    // Before the files, so that a signal is raised again only once what was written is gone.
    const interrupt_watch watch;
    const copy_result written = out.write_records(*records, records->next_pnr(), progress,
                                                  [&] { return watch.interrupted(); });
    const std::string moved = std::to_string(records->total()) + " accounts and " +
                              std::to_string(records->bookings()) + " bookings";
    records.reset();
    (void)c.exec("ROLLBACK");
    if (!written.ok) return refusal(written.refusal);
    return {true, "Exported " + moved + " from the " + c.where() + " to " + dir + "."};
}

}  // namespace railway::pg
