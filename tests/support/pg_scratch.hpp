#pragma once
// A database of its own for one test, on the throwaway server that `make test` starts
// (tests/pg/with_pg_server.sh): made fresh, dropped afterwards, so tests run side by side.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "store/pg/pg_connection.hpp"
#include "store/pg/pg_store.hpp"

namespace railway::testing {

// The connection string of the throwaway server's superuser, or empty without one.
[[nodiscard]] std::string test_server();

// The host of the test server as a desk names it in its lines.
[[nodiscard]] std::string server_host();

// Only a run outside `make test` has no server; there the tests that need one say so.
#define RAILWAY_NEED_PG_SERVER()                                                     \
    do {                                                                             \
        if (::railway::testing::test_server().empty())                               \
            GTEST_SKIP() << "RAILWAY_TEST_DATABASE is not set (make test sets it)."; \
    } while (0)

class scratch_database {
  public:
    scratch_database();
    ~scratch_database();
    scratch_database(const scratch_database&) = delete;
    scratch_database& operator=(const scratch_database&) = delete;

    [[nodiscard]] const std::string& name() const { return name_; }
    // Connects to this database as the server's superuser.
    [[nodiscard]] const std::string& conninfo() const { return conninfo_; }
    // The same for another role.
    [[nodiscard]] std::string conninfo_as(std::string_view role) const;

    // Runs SQL on this database as the superuser; fails the test when it does not run.
    pg::rows sql(std::string_view text, std::initializer_list<std::string_view> params = {});
    // A second session of the superuser, to hold locks or end other sessions.
    [[nodiscard]] pg::connection& admin() { return admin_; }

  private:
    std::string name_;
    std::string conninfo_;
    pg::connection server_;
    pg::connection admin_;
};

// A store open on a scratch database of its own; when the test ends, every rule of the store
// must hold.
class pg_store_fixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Waits until the session waits for a lock, as it does while the admin holds one.
    [[nodiscard]] bool wait_until_blocked(int pid);
    // Ends the session from the server's side, as a server restart or an operator would.
    void end_session(int pid);

    std::unique_ptr<scratch_database> db;
    std::unique_ptr<pg_store> store;
    open_report opened;
};

}  // namespace railway::testing
