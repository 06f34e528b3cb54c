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
        {"", "dbname=env", "dbname=env"},
        {"", nullptr, std::nullopt},
    };
    for (const choice_case& c : table)
        EXPECT_EQ(chosen_database(c.option, c.environment), c.chosen)
            << c.option.value_or("(none)") << " / " << (c.environment ? c.environment : "(none)");
}

TEST(store_choice, the_label_of_a_database_never_holds_the_rest_of_its_string) {
    EXPECT_EQ(store_label(std::nullopt, "./railway dbs"), "./railway dbs");
    EXPECT_EQ(store_label("host=db1 dbname=railway user=clerk password=hunter2", "x"),
              "the database railway on host db1");
    EXPECT_EQ(store_label("postgresql://clerk:hunter2@db2/trains", "x"),
              "the database trains on host db2");
    EXPECT_EQ(store_label("user=clerk", "x"), "the database (default) on host (default)");
    EXPECT_EQ(store_label("host=db1 password", "x"), "the database");
    EXPECT_EQ(store_label("railway", "x"), "the database railway on host (default)")
        << "a plain name is a database name, as libpq and psql take it";
}

}  // namespace
}  // namespace railway::testing
