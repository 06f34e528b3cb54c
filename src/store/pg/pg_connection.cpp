#include "store/pg/pg_connection.hpp"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "store/pg/libpq_api.hpp"
#include "store/pg/schema_name.hpp"

namespace railway::pg {

namespace {

// Called only where a library was loaded: a connection or a result exists, or libpq() was
// checked.
const libpq_api& pq() {
    return *libpq();
}

std::string missing_library() {
    return "libpq, the PostgreSQL client library, cannot be loaded (" + libpq_error() + ").";
}

// Null gives an empty string, and text without a line break is kept whole apart from trailing
// blanks and carriage returns.
std::string first_line(const char* text) {
    if (!text) return {};
    std::string_view s(text);
    s = s.substr(0, s.find('\n'));
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.remove_suffix(1);
    return std::string(s);
}

// Every line of a libpq message (its hint lines too) in one: each trimmed, and a full stop
// after a line that has no mark of its own.
std::string joined_lines(const char* text) {
    std::string out;
    std::string_view rest = text ? text : "";
    while (!rest.empty()) {
        std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        while (!line.empty() && (line.front() == '\t' || line.front() == ' '))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (line.empty()) continue;
        if (!out.empty())
            out += std::string_view(".?!:").find(out.back()) == std::string_view::npos ? ". " : " ";
        out += line;
    }
    return out;
}

outcome classify(std::string_view sqlstate, bool connection_bad) {
    if (connection_bad || sqlstate.starts_with("08") || sqlstate == "57P01" ||
        sqlstate == "57P02" || sqlstate == "57P03")
        return outcome::lost;
    if (sqlstate == "40001" || sqlstate == "40P01") return outcome::retry;
    if (sqlstate == "23505") return outcome::duplicate;
    if (sqlstate == "2200H") return outcome::exhausted;
    // lock_not_available (lock_timeout) and query_canceled (statement_timeout).
    if (sqlstate == "55P03" || sqlstate == "57014") return outcome::timed_out;
    return outcome::error;
}

// libpq takes a string without "=" that is not a URI as a database name, as psql does.
bool is_plain_name(std::string_view conninfo) {
    return conninfo.find('=') == std::string_view::npos && !conninfo.starts_with("postgresql://") &&
           !conninfo.starts_with("postgres://");
}

// A name with the marks of a URI ("postgresql:/u:p@h", "postgresq://h/db") was meant as one:
// taken as a database name, it would be sent to the server and shown back with its password.
bool looks_like_a_uri(std::string_view name) {
    return name.find(":/") != std::string_view::npos || name.find('@') != std::string_view::npos;
}

struct named_parts {
    std::string db = "(default)";
    std::string host = "(default)";
    std::string port;
};

// What the connection string itself names, for a connection that has not been tried.
named_parts named_in(const std::string& conninfo) {
    named_parts n;
    if (is_plain_name(conninfo)) {
        if (!conninfo.empty()) n.db = conninfo;
        return n;
    }
    if (!libpq()) return n;
    char* err = nullptr;
    PQconninfoOption* opts = pq().conninfoParse(conninfo.c_str(), &err);
    pq().freemem(err);
    if (!opts) return n;
    for (const PQconninfoOption* o = opts; o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        const std::string_view key = o->keyword;
        if (key == "dbname") n.db = o->val;
        if (key == "host") n.host = o->val;
        if (key == "port") n.port = o->val;
    }
    pq().conninfoFree(opts);
    return n;
}

std::string describe(const named_parts& n) {
    std::string s = "database " + n.db + " on host " + n.host;
    if (!n.port.empty()) s += " port " + n.port;
    return s;
}

secret_mask mask_for(const std::string& conninfo) {
    // libpq also takes the password from the environment; it never shows it, but a server
    // may be given it as some other parameter by mistake.
    const char* env = std::getenv("PGPASSWORD");
    return secret_mask(env && *env ? conninfo + " password='" + env + "'" : conninfo);
}

// NOTICEs would otherwise land on the user's screen.
void ignore_notice(void*, const char*) {}

// Null-terminated copies of the parameters, and the pointers libpq takes.
struct bound_params {
    explicit bound_params(std::span<const std::string_view> params) {
        // The views need not end in a null, hence the copies. Pointers are taken only once copies
        // is complete, because a growing vector would move its strings and leave earlier c_str()
        // pointers dangling. The object must outlive the libpq call that uses them.
        copies.reserve(params.size());
        for (const std::string_view p : params) copies.emplace_back(p);
        for (const std::string& c : copies) pointers.push_back(c.c_str());
    }
    [[nodiscard]] int size() const { return static_cast<int>(pointers.size()); }
    std::vector<std::string> copies;
    std::vector<const char*> pointers;
};

// The value of one keyword of a connection string, or empty.
std::string conninfo_value(const std::string& conninfo, std::string_view keyword) {
    char* err = nullptr;
    PQconninfoOption* opts = pq().conninfoParse(conninfo.c_str(), &err);
    pq().freemem(err);
    if (!opts) return {};
    std::string value;
    for (const PQconninfoOption* o = opts; o->keyword; ++o)
        if (o->val && o->keyword == keyword) value = o->val;
    pq().conninfoFree(opts);
    return value;
}

bool failed(const pg_result* r) {
    const ExecStatusType st = pq().resultStatus(r);
    return st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK;
}

// Waits until the socket has something to read; false when the deadline passed first.
bool readable_before(int socket, std::chrono::steady_clock::time_point deadline, bool bounded) {
    for (;;) {
        int wait_ms = -1;
        if (bounded) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            wait_ms = static_cast<int>(left.count());
        }
        pollfd p{socket, POLLIN, 0};
        const int n = ::poll(&p, 1, wait_ms);
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return true;  // let libpq meet the error itself
    }
}

}  // namespace

void rows::clear::operator()(pg_result* r) const {
    pq().clear(r);
}

// Takes ownership of r, for failed statements too; the deleter clears it with the rows object.
rows::rows(outcome o, std::string sqlstate, std::string message, pg_result* r)
    : status_(o), sqlstate_(std::move(sqlstate)), message_(std::move(message)), result_(r) {}

int rows::count() const {
    return result_ ? pq().ntuples(result_.get()) : 0;
}

int rows::columns() const {
    return result_ ? pq().nfields(result_.get()) : 0;
}

bool rows::is_null(int row, int col) const {
    // A missing result or a position past the last row or column counts as null. These tests come
    // first so that getisnull is not asked about a cell beyond the end.
    return !result_ || row >= count() || col >= pq().nfields(result_.get()) ||
           pq().getisnull(result_.get(), row, col);
}

std::string_view rows::text(int row, int col) const {
    if (is_null(row, col)) return {};
    // The view points into the result and is good only while this rows object holds it. SQL null
    // and an empty string both come out empty; is_null() tells them apart.
    return {pq().getvalue(result_.get(), row, col),
            static_cast<std::size_t>(pq().getlength(result_.get(), row, col))};
}

std::optional<long long> rows::integer(int row, int col) const {
    if (is_null(row, col)) return std::nullopt;
    const std::string_view s = text(row, col);
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be a number that fits: "12" gives 12, while "12.5" stops at the point
    // and gives nothing, as do an empty text and an overflow.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

void connection::finish::operator()(pg_conn* c) const {
    pq().finish(c);
}

connection::connection(std::string conninfo, std::span<const statement> statements,
                       const session_bounds& bounds)
    : conninfo_(std::move(conninfo)),
      mask_(mask_for(conninfo_)),
      statements_(statements),
      bounds_(bounds) {}

std::optional<std::string> connection::check_conninfo() const {
    if (!libpq()) return missing_library();
    if (is_plain_name(conninfo_)) {
        if (!looks_like_a_uri(conninfo_)) return std::nullopt;
        return "The database connection string " + mask_(conninfo_) +
               " is neither a URI (postgresql://...) nor key=value pairs; a database of that"
               " name is dbname='...'.";
    }
    char* err = nullptr;
    PQconninfoOption* opts = pq().conninfoParse(conninfo_.c_str(), &err);
    // libpq's message quotes the part it could not read, which may be a password.
    const std::string why = mask_(joined_lines(err));
    pq().freemem(err);
    if (!opts) return "The database connection string cannot be read: " + why;
    pq().conninfoFree(opts);
    return std::nullopt;
}

std::string connection::startup_options() const {
    std::string options = is_plain_name(conninfo_) ? "" : conninfo_value(conninfo_, "options");
    const auto set = [&](std::string_view name, std::string_view value) {
        if (!options.empty()) options += ' ';
        options += "-c ";
        options += name;
        options += '=';
        options += value;
    };
    // Only the railway's own tables: another program's, whatever their names, are never seen.
    set("search_path", railway_schema);
    set("default_transaction_isolation", "read\\ committed");
    set("lock_timeout", std::to_string(bounds_.lock_wait_ms));
    set("statement_timeout", std::to_string(bounds_.statement_ms));
    set("idle_in_transaction_session_timeout", std::to_string(bounds_.idle_in_transaction_ms));
    // What the user is told was done is on the server's disk, whatever the server's default.
    set("synchronous_commit", "on");
    return options;
}

bool connection::connect() {
    // What does not parse, or is a mistyped URI, is never sent to a server.
    if (const auto bad = check_conninfo()) {
        error_ = *bad;
        conn_.reset();
        return false;
    }
    // What the connection string says wins over the first ones, which are defaults: a server
    // that vanishes from the network is noticed within about 15 s (keepalives, and unanswered
    // data), not after the system's TCP timeouts of many minutes. The session's bounds come
    // after it, added to any options of its own.
    const std::string options = startup_options();
    const std::array<const char*, 10> keys = {"fallback_application_name",
                                              "connect_timeout",
                                              "keepalives_idle",
                                              "keepalives_interval",
                                              "keepalives_count",
                                              "tcp_user_timeout",
                                              "dbname",
                                              "options",
                                              nullptr};
    const std::array<const char*, 10> values = {
        "railway-desk", "5", "5", "2", "3", "15000", conninfo_.c_str(), options.c_str(), nullptr};
    conn_.reset(pq().connectdbParams(keys.data(), values.data(), 1));
    if (!conn_ || pq().status(conn_.get()) != CONNECTION_OK) {
        error_ = conn_ ? mask_(joined_lines(pq().errorMessage(conn_.get()))) : "out of memory";
        return false;
    }
    pq().setNoticeProcessor(conn_.get(), ignore_notice, nullptr);
    error_.clear();
    return true;
}

bool connection::connected() const {
    // Reports what libpq last noticed and sends nothing, so a server that has just gone may still
    // look connected.
    return conn_ && pq().status(conn_.get()) == CONNECTION_OK;
}

bool connection::alive() {
    if (!connected()) return false;
    // An idle session is sent nothing unless the server ended it (a message, then the end of
    // the stream), or, rarely, a setting changed; either way a new session is the safe one.
    pollfd p{pq().socket(conn_.get()), POLLIN, 0};
    if (p.fd >= 0 && ::poll(&p, 1, 0) == 0) return true;
    conn_.reset();
    return false;
}

void connection::disconnect() {
    conn_.reset();
}

std::string connection::where() const {
    named_parts n = named_in(conninfo_);
    if (conn_) {
        const auto take = [](const char* value, std::string& into) {
            if (value && *value) into = value;
        };
        take(pq().db(conn_.get()), n.db);
        take(pq().host(conn_.get()), n.host);
        take(pq().port(conn_.get()), n.port);
    }
    return mask_(describe(n));
}

std::string connection::cannot_connect() const {
    return "Cannot connect to the " + where() + ": " + error_;
}

rows connection::take(pg_result* r) const {
    const bool bad = !conn_ || pq().status(conn_.get()) == CONNECTION_BAD;
    if (r) {
        const ExecStatusType st = pq().resultStatus(r);
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return rows(outcome::ok, {}, {}, r);
        const char* state = pq().resultErrorField(r, PG_DIAG_SQLSTATE);
        const char* primary = pq().resultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        std::string sqlstate = state ? state : "";
        std::string message =
            mask_(primary ? first_line(primary) : first_line(pq().resultErrorMessage(r)));
        const outcome o = classify(sqlstate, bad);
        return rows(o, std::move(sqlstate), std::move(message), r);
    }
    std::string message =
        conn_ ? mask_(joined_lines(pq().errorMessage(conn_.get()))) : "not connected";
    return rows(bad ? outcome::lost : outcome::error, {}, std::move(message), nullptr);
}

rows connection::round_trip(const std::string& sql, std::span<const std::string_view> params) {
    if (!conn_) return take(nullptr);
    ++round_trips_;
    const bound_params p(params);
    if (!pq().sendQueryParams(conn_.get(), sql.c_str(), p.size(), nullptr, p.pointers.data(),
                              nullptr, nullptr, 0))
        return take(nullptr);
    const bool bounded = bounds_.reply_ms > 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(bounds_.reply_ms);
    // The first result that failed is the one to report, else the last.
    pg_result* kept = nullptr;
    for (;;) {
        while (!pq().isBusy(conn_.get())) {
            pg_result* r = pq().getResult(conn_.get());
            if (!r) return take(kept);
            if (!kept) {
                kept = r;
            } else if (failed(kept)) {
                pq().clear(r);
            } else {
                pq().clear(kept);
                kept = r;
            }
        }
        const int socket = pq().socket(conn_.get());
        if (socket < 0 || !readable_before(socket, deadline, bounded)) {
            // No answer in time: the connection is given up, and with it whatever it held.
            if (kept) pq().clear(kept);
            conn_.reset();
            return rows(outcome::lost, {},
                        "no answer within " + std::to_string(bounds_.reply_ms / 1000) + " s",
                        nullptr);
        }
        (void)pq().consumeInput(conn_.get());
    }
}

const statement* connection::find(std::string_view name) const {
    for (const statement& st : statements_)
        if (st.name == name) return &st;
    return nullptr;
}

rows connection::run(std::string_view name, std::span<const std::string_view> params) {
    const statement* st = find(name);
    if (!st) return rows(outcome::error, {}, "no statement " + std::string(name), nullptr);
    return round_trip(std::string(st->sql), params);
}

rows connection::run_durable(std::string_view name, std::span<const std::string_view> params) {
    const statement* st = find(name);
    if (!st) return rows(outcome::error, {}, "no statement " + std::string(name), nullptr);
    if (!conn_) return take(nullptr);
    ++round_trips_;
    const bound_params p(params);
    const std::string sql(st->sql);
    // Two transactions in one round trip: the change, then one that writes a record to the log
    // and so waits at its commit for the log to be flushed up to it, past the change's own
    // commit. (A transaction that writes nothing to the log does not wait at its commit.)
    pg_conn* c = conn_.get();
    if (!pq().enterPipelineMode(c) ||
        !pq().sendQueryParams(c, sql.c_str(), p.size(), nullptr, p.pointers.data(), nullptr,
                              nullptr, 0) ||
        !pq().pipelineSync(c) ||
        !pq().sendQueryParams(c, "SELECT pg_logical_emit_message(true, 'railway', '')", 0, nullptr,
                              nullptr, nullptr, nullptr, 0) ||
        !pq().pipelineSync(c))
        return take(nullptr);
    const bool bounded = bounds_.reply_ms > 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(bounds_.reply_ms);
    std::array<pg_result*, 2> kept = {nullptr, nullptr};
    const auto give_up = [&](rows r) {
        for (pg_result* k : kept)
            if (k) pq().clear(k);
        return r;
    };
    for (int syncs = 0; syncs < 2;) {
        if (pq().status(c) == CONNECTION_BAD) return give_up(take(nullptr));
        if (pq().isBusy(c)) {
            const int socket = pq().socket(c);
            if (socket < 0 || !readable_before(socket, deadline, bounded)) {
                conn_.reset();
                return give_up(rows(outcome::lost, {}, "no answer in time", nullptr));
            }
            (void)pq().consumeInput(c);
            continue;
        }
        pg_result* r = pq().getResult(c);
        if (!r) continue;
        if (pq().resultStatus(r) == PGRES_PIPELINE_SYNC) {
            pq().clear(r);
            ++syncs;
            continue;
        }
        pg_result*& slot = kept[static_cast<std::size_t>(syncs)];
        if (slot)
            pq().clear(r);
        else
            slot = r;
    }
    (void)pq().exitPipelineMode(c);
    rows change = take(kept[0]);
    rows flushed = take(kept[1]);
    // The change stands once its answer came; a flush that did not come back leaves it unknown
    // (and the desk then finds out on a new connection, where looking waits for the flush).
    if (change.ok() && flushed.status() == outcome::lost) return flushed;
    if (change.ok() && !flushed.ok())
        return rows(outcome::lost, {}, "the change was not confirmed on the server's disk",
                    nullptr);
    return change;
}

rows connection::copy_in(std::string_view sql,
                         const std::function<bool(std::string& chunk)>& next) {
    if (!conn_) return take(nullptr);
    ++round_trips_;
    const std::string text(sql);
    if (!pq().sendQueryParams(conn_.get(), text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
        return take(nullptr);
    pg_result* started = pq().getResult(conn_.get());
    if (!started || pq().resultStatus(started) != PGRES_COPY_IN) {
        // Refused before any row was sent: its error, once the statement's results are done.
        rows refused = take(started);
        while (pg_result* r = pq().getResult(conn_.get())) pq().clear(r);
        return refused;
    }
    pq().clear(started);
    std::string chunk;
    bool more = true;
    while (more) {
        chunk.clear();
        more = next(chunk);
        if (!chunk.empty() &&
            pq().putCopyData(conn_.get(), chunk.data(), static_cast<int>(chunk.size())) != 1)
            break;
    }
    if (pq().putCopyEnd(conn_.get(), more ? "the rows could not be sent" : nullptr) != 1)
        return take(nullptr);
    // The first result that failed is the one to report, else the last.
    pg_result* kept = nullptr;
    while (pg_result* r = pq().getResult(conn_.get())) {
        if (kept && failed(kept)) {
            pq().clear(r);
            continue;
        }
        if (kept) pq().clear(kept);
        kept = r;
    }
    return take(kept);
}

rows connection::exec(std::string_view sql) {
    return exec(sql, {});
}

rows connection::exec(std::string_view sql, std::span<const std::string_view> params) {
    return round_trip(std::string(sql), params);
}

std::string connection::quote_identifier(std::string_view name) const {
    if (!conn_) return {};
    // libpq adds the surrounding double quotes and doubles inner ones: my"db becomes "my""db". The
    // buffer is libpq's, so it is copied and then released with freemem.
    char* q = pq().escapeIdentifier(conn_.get(), name.data(), name.size());
    if (!q) return {};
    std::string out(q);
    pq().freemem(q);
    return out;
}

int connection::backend_pid() const {
    return conn_ ? pq().backendPID(conn_.get()) : 0;
}

}  // namespace railway::pg
