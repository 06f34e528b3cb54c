// The options that put the desk on a database, and their values.
#include <gtest/gtest.h>

#include "cli/options.hpp"

namespace railway::testing {
namespace {

using args_t = std::vector<std::string_view>;

TEST(database_options, take_their_values) {
    // Both spellings are covered, a value in the next argument and one after '='. The connection
    // string contains '=' and a space and must arrive whole.
    const args_t args = {"--database", "host=db dbname=railway", "--import=railway dbs", "--export",
                         "out"};
    const parse_result r = parse_command_line(args, desk_option_rows());
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.line.database, "host=db dbname=railway");
    EXPECT_EQ(r.line.import_dir, "railway dbs");
    EXPECT_EQ(r.line.export_dir, "out");
    EXPECT_EQ(r.line.desk.data_dir, "./railway dbs") << "the text files' place is unchanged";
}

TEST(database_options, an_empty_or_missing_value_is_a_usage_error) {
    // A value that is absent and one that is empty give different errors. "--import" followed by
    // "" has a value, which is invalid, while "--export" at the end has none, so the message names
    // the kind of value it needs.
    const std::pair<args_t, const char*> table[] = {
        {{"--database"}, "option '--database' needs a value CONNINFO"},
        {{"--import", ""}, "invalid value '' for option '--import'"},
        {{"--export"}, "option '--export' needs a value DIR"},
    };
    for (const auto& [args, error] : table) {
        const parse_result r = parse_command_line(args, desk_option_rows());
        EXPECT_EQ(r.error, error) << args.front();
        EXPECT_FALSE(r.line.database || r.line.import_dir || r.line.export_dir);
    }
}

// As for every PostgreSQL client, an empty connection string takes everything from libpq's
// environment (PGHOST, PGDATABASE and the rest).
TEST(database_options, an_empty_connection_string_is_one) {
    for (const args_t& args : {args_t{"--database", ""}, args_t{"--database="}}) {
        const parse_result r = parse_command_line(args, desk_option_rows());
        EXPECT_EQ(r.error, "") << args.front();
        // The option holds an empty string here, which is not the same as being unset: an unset
        // value would not compare equal to "".
        EXPECT_EQ(r.line.database, "") << args.front();
    }
}

TEST(database_options, check_and_a_move_cannot_go_together) {
    const std::pair<args_t, std::string_view> table[] = {
        {{"--check", "--import", "dir"}, "--check cannot be used with --import or --export"},
        {{"--export", "dir", "--check"}, "--check cannot be used with --import or --export"},
        {{"--import", "a", "--export", "b"}, "--import and --export cannot be used together"},
        {{"--check"}, ""},
        {{"--import", "a"}, ""},
    };
    for (const auto& [args, says] : table) {
        const parse_result r = parse_command_line(args, desk_option_rows());
        // The parser accepts these combinations. The conflict is found in a separate step on the
        // parsed line, whatever the order of the options, and an empty text means that there is
        // none.
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(conflicting_options(r.line, true), says) << args.front();
    }
    const parse_result alone = parse_command_line(args_t{"--import", "a"}, desk_option_rows());
    // The flag tells whether a database is given. The same "--import a" that passes with true is
    // refused with false.
    EXPECT_EQ(conflicting_options(alone.line, false),
              "--import and --export need --database CONNINFO or RAILWAY_DATABASE");
}

TEST(database_options, none_given_leaves_the_desk_on_its_files) {
    const parse_result r = parse_command_line(args_t{}, desk_option_rows());
    EXPECT_FALSE(r.line.database);
    EXPECT_FALSE(r.line.import_dir);
    EXPECT_FALSE(r.line.export_dir);
}

}  // namespace
}  // namespace railway::testing
