// The passwords of connection strings of every shape, well formed or mistyped, are found so
// that no line shows them and the command line can be wiped of them.
#include "store/pg/conninfo_secrets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/pg/pg_connection.hpp"

namespace railway::testing {
namespace {

constexpr std::string_view password = "hunter2secret";

// Each holds the password once, as written.
const std::vector<std::string> shapes = {
    "host=db dbname=railway user=clerk password=hunter2secret",
    "host=db password = 'hunter2secret' dbname=railway",
    "password=hunter2secret",
    "postgresql://clerk:hunter2secret@db:5432/railway",
    "postgres://clerk:hunter2secret@db,db2/railway?sslmode=require",
    "postgresql:///railway?host=/tmp&password=hunter2secret&port=5999",
    "postgresql:/clerk:hunter2secret@db/railway",
    "postgresq://clerk:hunter2secret@db/railway",
    "postgresql://clerk:hunter2secret%zz@db/railway",
    "clerk:hunter2secret@db",
    "host=db dbname='postgresql://u:hunter2secret@h/d'",
    "postgresql://clerk:hunter2secret@[::1/railway",
    "host=db port password=hunter2secret",
};

TEST(conninfo_secrets, the_password_of_every_shape_is_found_and_masked) {
    for (const std::string& c : shapes) {
        const pg::secret_mask mask(c);
        const std::string masked = mask("libpq said: \"" + c + "\"");
        EXPECT_EQ(masked.find(password), std::string::npos) << c << " -> " << masked;
        std::string wiped = c;
        pg::wipe_secrets(wiped.data());
        EXPECT_EQ(wiped.find(password), std::string::npos) << c << " -> " << wiped;
        EXPECT_EQ(wiped.size(), c.size()) << "the argument keeps its length";
    }
}

TEST(conninfo_secrets, the_forms_libpq_shows_are_masked_too) {
    const std::pair<std::string, std::string> table[] = {
        // libpq shows a quoted value without its quotes and escapes.
        {"host=db password='hunter2\\'secret'", "hunter2'secret"},
        // A URI's %-escapes decoded, as the server is given them.
        {"postgresql://clerk:hunter2%73ecret@db/railway", "hunter2secret"},
        {"postgresql://clerk:p@ss%40word@db/railway", "p@ss@word"},
    };
    for (const auto& [conninfo, shown] : table)
        EXPECT_EQ(pg::secret_mask(conninfo)("x " + shown + " y"), "x ***** y") << conninfo;
}

TEST(conninfo_secrets, what_holds_no_password_is_left_as_it_is) {
    for (const std::string c :
         {"host=db dbname=railway user=clerk", "postgresql://clerk@db/railway", "railway", "",
          "user=a@b host=db"}) {
        EXPECT_TRUE(pg::secret_spans(c).empty()) << c;
        std::string wiped = c;
        pg::wipe_secrets(wiped.data());
        EXPECT_EQ(wiped, c);
    }
    EXPECT_EQ(pg::secret_mask("host=db password=pw")("database railway on host db"),
              "database railway on host db");
}

// Refused before any server is asked: libpq's own reason, with the password masked.
TEST(conninfo_secrets, a_string_that_does_not_parse_says_why_without_the_password) {
    const std::pair<std::string, std::string> table[] = {
        {"hots=db password=hunter2secret", "invalid connection option \"hots\""},
        {"postgresql://clerk:hunter2secret%zz@db/railway", "invalid percent-encoded token"},
        {"postgresql:/clerk:hunter2secret@db/railway", "is neither a URI"},
        {"postgresq://clerk:hunter2secret@db/railway", "is neither a URI"},
        {"clerk:hunter2secret@db", "is neither a URI"},
    };
    for (const auto& [conninfo, says] : table) {
        const pg::connection c(conninfo, {});
        const auto line = c.check_conninfo();
        ASSERT_TRUE(line) << conninfo;
        EXPECT_NE(line->find(says), std::string::npos) << *line;
        EXPECT_EQ(line->find(password), std::string::npos) << *line;
        EXPECT_EQ(line->find('\n'), std::string::npos) << *line;
        EXPECT_EQ(c.where().find(password), std::string::npos) << c.where();
    }
}

}  // namespace
}  // namespace railway::testing
