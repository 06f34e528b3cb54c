#pragma once
// The database store's bulk pair, for a copy of the railway between stores: every record read
// in the caller's snapshot, and records put into empty tables in the caller's transaction.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "store/pg/pg_connection.hpp"
#include "store/railway_records.hpp"

namespace railway::pg {

// The accounts of the caller's snapshot, each with its bookings in the order they were made,
// read through two cursors by a thread of its own while they are taken, so that reading the
// database and writing what it gives go on at once. The connection is the cursor's alone
// until the cursor goes; the caller ends the transaction then.
class record_cursor final : public record_source {
  public:
    // The cursors declared, the next PNR and the number of accounts read; nothing, with why,
    // when a query fails.
    [[nodiscard]] static std::unique_ptr<record_cursor> open(connection& c, std::string& why);
    record_cursor(const record_cursor&) = delete;
    record_cursor& operator=(const record_cursor&) = delete;
    // Stops the reading, if it still runs, and waits for it.
    ~record_cursor() override;

    [[nodiscard]] long long next_pnr() const { return next_pnr_; }
    // How many bookings were read, once next() has given nothing.
    [[nodiscard]] long long bookings() const;
    [[nodiscard]] int total() const override { return total_; }
    [[nodiscard]] std::optional<account_record> next() override;
    [[nodiscard]] std::optional<std::string> failure() const override;

  private:
    record_cursor(connection& c, const rows& head);
    // The thread's work: every account, merged with its bookings, put in the queue.
    void read_all();
    // The next rows of the cursor, size of them; the next fetch takes more, up to a bound.
    [[nodiscard]] bool fetch(rows& into, std::string_view cursor, int& size);
    // Hands the batch over; false once the taker has gone.
    [[nodiscard]] bool put(std::vector<account_record>& batch);
    void finish(std::optional<std::string> failure, long long bookings);

    connection& c_;
    long long next_pnr_;
    int total_;
    mutable std::mutex m_;
    std::condition_variable changed_;
    // Handed over in batches, so that the two threads meet seldom.
    std::deque<std::vector<account_record>> queue_;
    std::vector<account_record> taken_;
    std::size_t next_taken_ = 0;
    bool done_ = false;
    bool stop_ = false;
    std::optional<std::string> failure_;
    long long bookings_ = 0;
    std::thread reader_;
};

// Into tables that hold no railway data: every account, then every booking, each table by one
// COPY; then what the rows must keep together (no free seat while someone waits for it, the
// next PNR above every PNR in use) by one grouped query, and the PNR sequence set last, as it
// is not rolled back with the transaction. progress is told the accounts sent after each one.
[[nodiscard]] copy_result insert_records(connection& c, const railway_records& records,
                                         const copy_progress& progress);

}  // namespace railway::pg
