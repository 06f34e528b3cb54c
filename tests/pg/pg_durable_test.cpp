// A change the desk reports as done is on the server's disk when it says so: the log is
// flushed past the change's own commit before the reply, whatever the server's default for
// waiting on the flush. The server's log itself shows it: only what has been flushed can be
// read back, so the commit of the change must be among the records read up to the flush.
#include <gtest/gtest.h>

#include <string>

#include "store/pg/pg_store.hpp"
#include "support/pg_scratch.hpp"

namespace railway::testing {
namespace {

class pg_durable_test : public pg_store_fixture {
  protected:
    void SetUp() override {
        pg_store_fixture::SetUp();
        if (!db) return;
        (void)db->sql("CREATE EXTENSION IF NOT EXISTS pg_walinspect");
        ASSERT_EQ(store->create_account("alice1", "$tok"), create_result::created);
    }

    // Whether the commit of the transaction that last wrote the row is in the flushed log,
    // read from the position the log had before the change.
    bool commit_flushed(const std::string& since, const std::string& row_xmin_query) {
        const pg::rows r = db->admin().exec(
            "SELECT count(*) FROM pg_get_wal_records_info('" + since +
            "', pg_current_wal_flush_lsn()) w WHERE w.resource_manager = 'Transaction'"
            " AND w.record_type = 'COMMIT' AND w.xid = (" +
            row_xmin_query + ")");
        return r.ok() && r.count() == 1 && r.integer(0, 0) == 1;
    }

    std::string insert_position() {
        return std::string(db->sql("SELECT pg_current_wal_insert_lsn()").text(0, 0));
    }
};

TEST_F(pg_durable_test, a_booking_told_done_is_flushed_before_the_reply) {
    RAILWAY_NEED_PG_SERVER();
    // Several in a row: the server's own log writer may happen to flush one in time, never all.
    for (int i = 0; i < 10; ++i) {
        const std::string before = insert_position();
        const booking_result b =
            store->book({"alice1", station_id{2}, station_id{9}, train_id{0}, compartment::ac1});
        ASSERT_EQ(b.status, op_status::done);
        EXPECT_TRUE(commit_flushed(
            before, "SELECT xmin FROM bookings WHERE pnr = " + std::to_string(b.p.PNR)))
            << "booking " << i << " was told done before its commit reached the disk";
    }
}

}  // namespace
}  // namespace railway::testing
