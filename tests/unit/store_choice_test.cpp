#include "store_choice.hpp"

#include <gtest/gtest.h>

namespace railway::testing {
namespace {

TEST(store_choice, the_option_wins_then_the_environment_then_the_text_files) {
    struct choice_case {
        std::optional<std::string> option;
        const char* environment;
        std::optional<std::string> chosen;
    };
    const choice_case table[] = {
        {std::nullopt, nullptr, std::nullopt},
        {std::nullopt, "", std::nullopt},
        {std::nullopt, "dbname=env", "dbname=env"},
        {"dbname=opt", nullptr, "dbname=opt"},
        {"dbname=opt", "dbname=env", "dbname=opt"},
        // An empty option is a connection string of its own: libpq's environment decides.
        {"", "dbname=env", ""},
        {"", nullptr, ""},
    };
    for (const choice_case& c : table)
        EXPECT_EQ(chosen_database(c.option, c.environment), c.chosen)
            << c.option.value_or("(none)") << " / " << (c.environment ? c.environment : "(none)");
}

// Before it has reached its server, a store names what the connection string names.
std::string label(const std::optional<std::string>& database) {
    posix_file_system fs;
    return make_store(database, fs, "./railway dbs")->where();
}

TEST(store_choice, the_label_of_a_database_never_holds_the_rest_of_its_string) {
    EXPECT_EQ(label(std::nullopt), "./railway dbs");
    EXPECT_EQ(label("host=db1 dbname=railway user=clerk password=hunter2"),
              "the database railway on host db1");
    EXPECT_EQ(label("postgresql://clerk:hunter2@db2:6543/trains"),
              "the database trains on host db2 port 6543");
    EXPECT_EQ(label("user=clerk"), "the database (default) on host (default)");
    EXPECT_EQ(label("host=db1 password"), "the database (default) on host (default)");
    EXPECT_EQ(label(""), "the database (default) on host (default)");
    EXPECT_EQ(label("railway"), "the database railway on host (default)")
        << "a plain name is a database name, as libpq and psql take it";
}

}  // namespace
}  // namespace railway::testing
