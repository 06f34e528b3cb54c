#pragma once
// One connection to PostgreSQL, owned: the statements it prepares, results checked, and
// values that reach the server only as bound parameters, never as part of SQL text.
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "store/pg/conninfo_secrets.hpp"

struct pg_conn;
struct pg_result;

namespace railway::pg {

// A statement the connection runs by its name.
struct statement {
    std::string_view name;
    std::string_view sql;
};

// What became of a statement.
enum class outcome {
    ok,
    // The connection is gone; the server may have dropped what was sent.
    lost,
    // The server chose this transaction to give way (serialization failure or deadlock);
    // running it again may succeed.
    retry,
    // A unique key already holds this value.
    duplicate,
    // A sequence has given out its last value.
    exhausted,
    // The server gave up waiting for a lock or for the statement within its bound; the
    // statement changed nothing.
    timed_out,
    // Any other error; the transaction is aborted.
    error,
};

// The rows of a statement that ran, or why it did not.
class rows {
  public:
    rows() = default;
    rows(outcome o, std::string sqlstate, std::string message, pg_result* r);

    [[nodiscard]] outcome status() const { return status_; }
    [[nodiscard]] bool ok() const { return status_ == outcome::ok; }
    // The first line of the server's message, for a refusal line.
    [[nodiscard]] const std::string& message() const { return message_; }
    [[nodiscard]] const std::string& sqlstate() const { return sqlstate_; }

    [[nodiscard]] int count() const;
    [[nodiscard]] int columns() const;
    [[nodiscard]] bool is_null(int row, int col) const;
    [[nodiscard]] std::string_view text(int row, int col) const;
    // The column as a whole number; nothing when it is null or not one.
    [[nodiscard]] std::optional<long long> integer(int row, int col) const;

  private:
    struct clear {
        void operator()(pg_result* r) const;
    };
    outcome status_ = outcome::error;
    std::string sqlstate_;
    std::string message_;
    std::unique_ptr<pg_result, clear> result_;
};

// How long a session lets anything wait. Set in the connection's start-up packet, so they cost
// no round trip and hold whatever the database's or the role's defaults are; every transaction
// is read committed unless it names another level itself.
struct session_bounds {
    // A lock another session holds (lock_timeout).
    int lock_wait_ms;
    // One statement on the server (statement_timeout); 0 for none.
    int statement_ms;
    // A transaction left open between statements (idle_in_transaction_session_timeout).
    int idle_in_transaction_ms;
    // The desk's own wait for any one reply, whatever the server or the network does; 0 for
    // none. Longer than the server's own bounds, so that the server's answer comes first.
    int reply_ms;
};

// A desk: another desk's lock is waited for 5 s at most, and every reply comes within 15 s
// or the connection is taken as lost.
inline constexpr session_bounds desk_session{5000, 10000, 10000, 15000};
// An import, an export or a check: statements as long as the data, nothing held while idle.
inline constexpr session_bounds operator_session{5000, 0, 60000, 0};

class connection {
  public:
    // Not connected yet. The text is kept only to connect with; it is never shown.
    connection(std::string conninfo, std::span<const statement> statements,
               const session_bounds& bounds = desk_session);
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    // Nothing when the connection string parses, else one line saying why it does not, with
    // its passwords masked. An empty string leaves everything to libpq's environment.
    [[nodiscard]] std::optional<std::string> check_conninfo() const;

    // Connects (again) and puts the session in the railway's schema. False with error() set
    // otherwise.
    [[nodiscard]] bool connect();
    [[nodiscard]] bool connected() const;
    // Connected, and not ended by the server while idle (which the last reply cannot show);
    // a connection found ended is let go.
    [[nodiscard]] bool alive();
    void disconnect();

    // "database D on host H port P": as libpq resolved them once it connected or tried to,
    // else what the connection string names ("(default)" for what it leaves to libpq).
    [[nodiscard]] std::string where() const;
    // libpq's lines of the last connection error, joined into one, passwords masked.
    [[nodiscard]] const std::string& error() const { return error_; }
    // The one line for a server that cannot be reached: where, and libpq's reason.
    [[nodiscard]] std::string cannot_connect() const;
    // The text with every password of the connection string masked.
    [[nodiscard]] std::string masked(std::string_view text) const { return mask_(text); }

    // A statement of the table with its parameters, all as text, in one round trip. A name
    // that is not one of the statements is an error.
    [[nodiscard]] rows run(std::string_view name, std::span<const std::string_view> params);
    [[nodiscard]] rows run(std::string_view name, std::initializer_list<std::string_view> params) {
        return run(name, std::span<const std::string_view>(params.begin(), params.size()));
    }
    // The same for a change that commits without waiting for the log to reach the disk (so
    // that the locks it took are let go at once), followed in the same round trip by a
    // transaction that does wait, so that the reply comes only once the change is durable.
    [[nodiscard]] rows run_durable(std::string_view name, std::span<const std::string_view> params);
    // SQL without parameters: transaction control and fixed statements.
    [[nodiscard]] rows exec(std::string_view sql);
    // SQL with parameters that is not worth preparing (used once, at start).
    [[nodiscard]] rows exec(std::string_view sql, std::span<const std::string_view> params);
    // COPY ... FROM STDIN: the rows in COPY's text format, each call of next adding some to
    // its chunk (emptied before each call) until it answers false; one statement, one round
    // trip for its outcome.
    [[nodiscard]] rows copy_in(std::string_view sql,
                               const std::function<bool(std::string& chunk)>& next);
    // A name quoted for the places of SQL that take no parameter (a database or role name in
    // DDL); empty when not connected.
    [[nodiscard]] std::string quote_identifier(std::string_view name) const;
    // The server's process id of this session, 0 when not connected.
    [[nodiscard]] int backend_pid() const;
    // Statements sent since the connection object was made, each one round trip.
    [[nodiscard]] long round_trips() const { return round_trips_; }

  private:
    struct finish {
        void operator()(pg_conn* c) const;
    };
    [[nodiscard]] rows take(pg_result* r) const;
    [[nodiscard]] const statement* find(std::string_view name) const;
    // Sends the statement and waits for its reply within the bound.
    [[nodiscard]] rows round_trip(const std::string& sql, std::span<const std::string_view> params);
    // The start-up options: the connection string's own, then the bounds, which win.
    [[nodiscard]] std::string startup_options() const;

    std::string conninfo_;
    secret_mask mask_;
    std::span<const statement> statements_;
    session_bounds bounds_;
    std::unique_ptr<pg_conn, finish> conn_;
    std::string error_;
    long round_trips_ = 0;
};

}  // namespace railway::pg
