#pragma once
// The reservation state in a PostgreSQL database that any number of desks share. Every change
// is one statement, one function on the server that locks the row of the compartment it
// touches for its own short time, so two desks never give out one seat and no desk, stopped or
// cut off, holds a lock while it is away; the database refuses what must never happen
// whichever program writes.
#include <string>
#include <string_view>
#include <vector>

#include "store/pg/pg_connection.hpp"
#include "store/reservation_store.hpp"

namespace railway {

class pg_store final : public reservation_store {
  public:
    // Connects at open(); the text is kept only to connect with and is never shown.
    explicit pg_store(std::string conninfo, const pg::session_bounds& bounds = pg::desk_session);

    [[nodiscard]] open_report open() override;
    [[nodiscard]] io_result<bool> account_exists(std::string_view user) override;
    [[nodiscard]] create_result create_account(std::string_view user,
                                               std::string_view verifier) override;
    [[nodiscard]] io_result<std::string> verifier_of(std::string_view user) override;
    [[nodiscard]] io_result<std::vector<passenger>> bookings_of(std::string_view user) override;
    [[nodiscard]] io_result<bool> compartment_full(train_id train, compartment cmpt) override;
    [[nodiscard]] booking_result book(const booking_request& r) override;
    [[nodiscard]] cancel_result cancel(std::string_view user, const passenger& listed) override;
    [[nodiscard]] io_result<void> save_at_exit() override;
    [[nodiscard]] std::vector<std::string> check_invariants() override;
    [[nodiscard]] std::string where() const override;
    [[nodiscard]] snapshot_result report_snapshot() override;

    // The server's process id of the current session, 0 when not connected (for tests that
    // take the connection away).
    [[nodiscard]] int session_pid() const { return conn_.backend_pid(); }
    // Statements sent so far, each one round trip (for the benchmarks).
    [[nodiscard]] long round_trips() const { return conn_.round_trips(); }

    // The statements a start sends once the tables are there (for the benchmarks' floor).
    [[nodiscard]] static std::vector<std::string> start_statements();

    // How often a change that the server made give way is sent again.
    static constexpr int max_attempts = 8;

  private:
    // How a change went on the wire: answered (the rows say how), or not.
    struct sent {
        op_status status = op_status::failed;
        pg::rows reply;
        // With unknown: the request was abandoned on a new connection, so what the rows say
        // now is what it did.
        bool abandoned = false;
    };
    // Sends one change with its request id; again while the server asks for a retry. A
    // connection found broken before sending is made again first. A reply lost after sending
    // is abandoned on a new connection, within the bound, so that it can no longer take effect;
    // the caller then looks at the rows to say what it did.
    [[nodiscard]] sent send_change(std::string_view name, std::span<const std::string_view> params,
                                   std::string_view request);
    [[nodiscard]] bool abandon(std::string_view request);
    // A read on its own; made again once when the connection was found broken.
    [[nodiscard]] pg::rows read(std::string_view name, std::span<const std::string_view> params);
    [[nodiscard]] bool ensure_connected();
    // In one read-only snapshot: every broken rule, one line each, and when none is broken
    // and into is given, the seats and waiting lists read into it.
    [[nodiscard]] std::vector<std::string> check_snapshot(railway_snapshot* into);
    // Inside a transaction begun; the first read that failed, else the last that ran.
    [[nodiscard]] pg::rows read_state(railway_snapshot& into);

    pg::session_bounds bounds_;
    pg::connection conn_;
};

}  // namespace railway
