#pragma once
// One connection to PostgreSQL, owned: the statements it prepares, results checked, and
// values that reach the server only as bound parameters, never as part of SQL text.
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/pg/conninfo_secrets.hpp"

struct pg_conn;
struct pg_result;

namespace railway::pg {

// A statement the connection prepares under its name the first time a session runs it.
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

class connection {
  public:
    // Not connected yet. The text is kept only to connect with; it is never shown.
    connection(std::string conninfo, std::span<const statement> statements);
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    // Nothing when the connection string parses, else one line saying why it does not, with
    // its passwords masked. An empty string leaves everything to libpq's environment.
    [[nodiscard]] std::optional<std::string> check_conninfo() const;

    // Connects (again) and puts the session in the railway's schema. False with error() set
    // otherwise.
    [[nodiscard]] bool connect();
    [[nodiscard]] bool connected() const;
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

    // A prepared statement with its parameters, all as text. A name that is not one of the
    // statements is an error.
    [[nodiscard]] rows run(std::string_view name, std::span<const std::string_view> params);
    [[nodiscard]] rows run(std::string_view name, std::initializer_list<std::string_view> params) {
        return run(name, std::span<const std::string_view>(params.begin(), params.size()));
    }
    // SQL without parameters: transaction control and fixed statements.
    [[nodiscard]] rows exec(std::string_view sql);
    // SQL with parameters that is not worth preparing (used once, at start).
    [[nodiscard]] rows exec(std::string_view sql, std::span<const std::string_view> params);
    // A name quoted for the places of SQL that take no parameter (a database or role name in
    // DDL); empty when not connected.
    [[nodiscard]] std::string quote_identifier(std::string_view name) const;
    // The server's process id of this session, 0 when not connected.
    [[nodiscard]] int backend_pid() const;

  private:
    struct finish {
        void operator()(pg_conn* c) const;
    };
    [[nodiscard]] rows take(pg_result* r) const;
    // Prepares the statement in this session unless it is already; its name, or an error.
    [[nodiscard]] rows prepare(std::string_view name, std::string& c_name);

    std::string conninfo_;
    secret_mask mask_;
    std::span<const statement> statements_;
    std::unique_ptr<pg_conn, finish> conn_;
    // Which statements this session has prepared, by their place in statements_.
    std::vector<bool> prepared_;
    std::string error_;
};

}  // namespace railway::pg
