#pragma once
// The reservation state in a PostgreSQL database that any number of desks share. Every change
// is one transaction that locks the row of the compartment it touches, so two desks never
// give out one seat; the database refuses what must never happen whichever program writes.
#include <string>
#include <string_view>
#include <vector>

#include "store/pg/pg_connection.hpp"
#include "store/reservation_store.hpp"

namespace railway {

class pg_store final : public reservation_store {
  public:
    // Connects at open(); the text is kept only to connect with and is never shown.
    explicit pg_store(std::string conninfo);

    [[nodiscard]] open_report open() override;
    [[nodiscard]] io_result<bool> account_exists(std::string_view user) override;
    [[nodiscard]] create_result create_account(std::string_view user,
                                               std::string_view verifier) override;
    [[nodiscard]] io_result<std::string> verifier_of(std::string_view user) override;
    [[nodiscard]] io_result<std::vector<passenger>> bookings_of(std::string_view user) override;
    [[nodiscard]] io_result<bool> compartment_full(train_id train, compartment cmpt) override;
    [[nodiscard]] booking_result book(const booking_request& r) override;
    [[nodiscard]] cancel_result cancel(std::string_view user, long long pnr) override;
    [[nodiscard]] bool save_at_exit() override;
    [[nodiscard]] std::vector<std::string> check_invariants() override;
    [[nodiscard]] std::string where() const override;
    [[nodiscard]] snapshot_result report_snapshot() override;

    // The server's process id of the current session, 0 when not connected (for tests that
    // take the connection away).
    [[nodiscard]] int session_pid() const { return conn_.backend_pid(); }

    // How often a transaction that the server made give way is run again.
    static constexpr int max_attempts = 8;

  private:
    enum class step { next, retry, lost, failed, exhausted };
    [[nodiscard]] static step step_of(const pg::rows& r);

    // Runs body between BEGIN and COMMIT, again while the server asks for a retry. A
    // connection found broken before anything was sent is made again once.
    template <typename Body>
    [[nodiscard]] op_status transact(Body&& body);
    // A read on its own; made again once when the connection was found broken.
    [[nodiscard]] pg::rows read(std::string_view name, std::span<const std::string_view> params);
    [[nodiscard]] bool ensure_connected();
    void give_waiting_seats(open_report& report);
    // In one read-only snapshot: every broken rule, one line each, and when none is broken
    // and into is given, the seats and waiting lists read into it.
    [[nodiscard]] std::vector<std::string> check_snapshot(railway_snapshot* into);
    // Inside a transaction begun; the first read that failed, else the last that ran.
    [[nodiscard]] pg::rows read_state(railway_snapshot& into);

    pg::connection conn_;
};

}  // namespace railway
