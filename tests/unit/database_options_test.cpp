// The options that put the desk on a database, and their values.
#include <gtest/gtest.h>

#include "cli/options.hpp"

namespace railway::testing {
namespace {

using args_t = std::vector<std::string_view>;

TEST(database_options, take_their_values) {
    // Mixes the two spellings, a separate value and one joined with "=". Spaces and further "="
    // signs stay in the value: everything after the first "=" in "--import=railway dbs" is one
    // directory name.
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
    // A missing value and an empty one are different errors: the first names the kind of value
    // wanted, the second quotes the empty text, whether it came after "=" or as its own argument.
    const std::pair<args_t, const char*> table[] = {
        {{"--database"}, "option '--database' needs a value CONNINFO"},
        {{"--database="}, "invalid value '' for option '--database'"},
        {{"--import", ""}, "invalid value '' for option '--import'"},
        {{"--export"}, "option '--export' needs a value DIR"},
    };
    for (const auto& [args, error] : table) {
        const parse_result r = parse_command_line(args, desk_option_rows());
        EXPECT_EQ(r.error, error) << args.front();
        // After an error none of the three options may look set, so a caller cannot act on half a
        // command line.
        EXPECT_FALSE(r.line.database || r.line.import_dir || r.line.export_dir);
    }
}

TEST(database_options, none_given_leaves_the_desk_on_its_files) {
    // Absent options stay unset rather than empty, which lets callers tell "not given" from a
    // value.
    const parse_result r = parse_command_line(args_t{}, desk_option_rows());
    EXPECT_FALSE(r.line.database);
    EXPECT_FALSE(r.line.import_dir);
    EXPECT_FALSE(r.line.export_dir);
}

}  // namespace
}  // namespace railway::testing
