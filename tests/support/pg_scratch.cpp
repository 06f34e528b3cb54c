#include "support/pg_scratch.hpp"

#include <unistd.h>

#include <cstdlib>
#include <random>
#include <span>

namespace railway::testing {

namespace {

std::string unique_name() {
    std::random_device rd;
    const unsigned long long r = (static_cast<unsigned long long>(rd()) << 32) ^ rd();
    return "railway_t" + std::to_string(::getpid()) + "_" + std::to_string(r);
}

}  // namespace

std::string test_server() {
    const char* s = std::getenv("RAILWAY_TEST_DATABASE");
    return s ? s : "";
}

std::string server_host() {
    pg::connection c(test_server(), {});
    if (!c.connect()) return {};
    const std::string where = c.where();
    return where.substr(where.find(" on host ") + 9);
}

scratch_database::scratch_database()
    : name_(unique_name()),
      // libpq takes the last value of a keyword that is given twice.
      conninfo_(test_server() + " dbname=" + name_),
      server_(test_server(), {}),
      admin_(conninfo_, {}) {
    if (!server_.connect()) throw std::runtime_error("test server: " + server_.error());
    const pg::rows made = server_.exec("CREATE DATABASE " + server_.quote_identifier(name_));
    if (!made.ok()) throw std::runtime_error("CREATE DATABASE: " + made.message());
    if (!admin_.connect()) throw std::runtime_error("scratch database: " + admin_.error());
}

scratch_database::~scratch_database() {
    admin_.disconnect();
    (void)server_.exec("DROP DATABASE IF EXISTS " + server_.quote_identifier(name_) +
                       " WITH (FORCE)");
}

std::string scratch_database::conninfo_as(std::string_view role) const {
    return conninfo_ + " user=" + std::string(role);
}

pg::rows scratch_database::sql(std::string_view text,
                               std::initializer_list<std::string_view> params) {
    if (!admin_.connected()) (void)admin_.connect();
    pg::rows r =
        admin_.exec(text, std::span<const std::string_view>(params.begin(), params.size()));
    EXPECT_TRUE(r.ok()) << text << ": " << r.message();
    return r;
}

}  // namespace railway::testing
