#include "store/pg/pg_connection.hpp"

#include <algorithm>
#include <array>
#include <charconv>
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
        copies.reserve(params.size());
        for (const std::string_view p : params) copies.emplace_back(p);
        for (const std::string& c : copies) pointers.push_back(c.c_str());
    }
    [[nodiscard]] int size() const { return static_cast<int>(pointers.size()); }
    std::vector<std::string> copies;
    std::vector<const char*> pointers;
};

}  // namespace

void rows::clear::operator()(pg_result* r) const {
    pq().clear(r);
}

rows::rows(outcome o, std::string sqlstate, std::string message, pg_result* r)
    : status_(o), sqlstate_(std::move(sqlstate)), message_(std::move(message)), result_(r) {}

int rows::count() const {
    return result_ ? pq().ntuples(result_.get()) : 0;
}

int rows::columns() const {
    return result_ ? pq().nfields(result_.get()) : 0;
}

bool rows::is_null(int row, int col) const {
    return !result_ || row >= count() || col >= pq().nfields(result_.get()) ||
           pq().getisnull(result_.get(), row, col);
}

std::string_view rows::text(int row, int col) const {
    if (is_null(row, col)) return {};
    return {pq().getvalue(result_.get(), row, col),
            static_cast<std::size_t>(pq().getlength(result_.get(), row, col))};
}

std::optional<long long> rows::integer(int row, int col) const {
    if (is_null(row, col)) return std::nullopt;
    const std::string_view s = text(row, col);
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

void connection::finish::operator()(pg_conn* c) const {
    pq().finish(c);
}

connection::connection(std::string conninfo, std::span<const statement> statements)
    : conninfo_(std::move(conninfo)), mask_(mask_for(conninfo_)), statements_(statements) {}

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

bool connection::connect() {
    // The connection string comes last, so that what it says wins over these defaults. A
    // server that vanishes from the network is noticed within about half a minute, not after
    // the system's TCP timeouts of many minutes.
    const std::array<const char*, 6> keys = {
        "fallback_application_name", "connect_timeout", "keepalives_idle",
        "tcp_user_timeout",          "dbname",          nullptr};
    const std::array<const char*, 6> values = {"railway-desk",    "10",   "30", "30000",
                                               conninfo_.c_str(), nullptr};
    // What does not parse, or is a mistyped URI, is never sent to a server.
    if (const auto bad = check_conninfo()) {
        error_ = *bad;
        conn_.reset();
        return false;
    }
    conn_.reset(pq().connectdbParams(keys.data(), values.data(), 1));
    if (!conn_ || pq().status(conn_.get()) != CONNECTION_OK) {
        error_ = conn_ ? mask_(joined_lines(pq().errorMessage(conn_.get()))) : "out of memory";
        return false;
    }
    pq().setNoticeProcessor(conn_.get(), ignore_notice, nullptr);
    prepared_.assign(statements_.size(), false);
    // Only the railway's own tables: another program's, whatever their names, are never seen.
    const rows in_schema = exec("SET search_path = " + std::string(railway_schema));
    if (!in_schema.ok()) {
        error_ = in_schema.message();
        conn_.reset();
        return false;
    }
    error_.clear();
    return true;
}

bool connection::connected() const {
    return conn_ && pq().status(conn_.get()) == CONNECTION_OK;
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

rows connection::prepare(std::string_view name, std::string& c_name) {
    c_name = name;
    for (std::size_t i = 0; i < statements_.size(); ++i) {
        if (statements_[i].name != name) continue;
        if (prepared_[i]) return rows(outcome::ok, {}, {}, nullptr);
        const std::string sql(statements_[i].sql);
        rows r = take(pq().prepare(conn_.get(), c_name.c_str(), sql.c_str(), 0, nullptr));
        prepared_[i] = r.ok();
        return r;
    }
    return rows(outcome::error, {}, "no statement " + c_name, nullptr);
}

rows connection::run(std::string_view name, std::span<const std::string_view> params) {
    if (!conn_) return take(nullptr);
    std::string c_name;
    if (rows r = prepare(name, c_name); !r.ok()) return r;
    const bound_params p(params);
    return take(pq().execPrepared(conn_.get(), c_name.c_str(), p.size(), p.pointers.data(), nullptr,
                                  nullptr, 0));
}

rows connection::exec(std::string_view sql) {
    return exec(sql, {});
}

rows connection::exec(std::string_view sql, std::span<const std::string_view> params) {
    if (!conn_) return take(nullptr);
    const bound_params p(params);
    const std::string s(sql);
    return take(pq().execParams(conn_.get(), s.c_str(), p.size(), nullptr, p.pointers.data(),
                                nullptr, nullptr, 0));
}

std::string connection::quote_identifier(std::string_view name) const {
    if (!conn_) return {};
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
