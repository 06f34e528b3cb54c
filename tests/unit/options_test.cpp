/*
 * Runs argument lists through the command-line parser and checks the error text together with the
 * options set, then checks what the program answers before the desk starts. Most tests walk a
 * table of cases and print the arguments with any mismatch. Parsing is driven by a table of option
 * rows, so the desk's own rows and a small table made here go through the same parser. The reply
 * tests pass a parse result on to reply_before_desk, which gives output, error text and exit
 * status, or nothing when the desk should go on.
 */
#include "cli/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/replies.hpp"

namespace railway::testing {
namespace {

using args_t = std::vector<std::string_view>;

// The arguments are views and do not own their text; the cases here use string literals, which
// outlive the result.
parse_result parse(const args_t& args) {
    return parse_command_line(args, desk_option_rows());
}

struct flags_case {
    args_t args;
    bool help;
    bool version;
};

TEST(options, accepted_command_lines) {
    // A lone "--" is accepted and sets nothing. Repeating a flag is no error, and both flags may
    // be set together; choosing between them is left to the reply.
    const flags_case table[] = {
        {{}, false, false},
        {{"--help"}, true, false},
        {{"--version"}, false, true},
        {{"--version", "--help"}, true, true},
        {{"--help", "--help"}, true, false},
        {{"--"}, false, false},
        {{"--version", "--"}, false, true},
    };
    for (const flags_case& c : table) {
        const parse_result r = parse(c.args);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.error, "") << what;
        EXPECT_EQ(r.line.show_help, c.help) << what;
        EXPECT_EQ(r.line.show_version, c.version) << what;
        // Flags must leave the data directory at its default, which is taken from a fresh
        // desk_options and not spelled out.
        EXPECT_EQ(r.line.desk.data_dir, desk_options{}.data_dir) << what;
    }
}

struct error_case {
    args_t args;
    const char* error;
};

TEST(options, unusable_command_lines_name_the_first_fault) {
    // Arguments are judged from left to right and the first fault is the one reported: of "--bar"
    // and "--baz" only "--bar" is named. An unknown option is named without its "=value" part. A
    // lone "-" counts as an argument, not an option, and after "--" even "--help" is one.
    // "--version=" is refused although nothing follows the '=', since the sign itself gives a
    // value.
    const error_case table[] = {
        {{"--foo"}, "unknown option '--foo'"},
        {{"--foo=bar"}, "unknown option '--foo'"},
        {{"--hel"}, "unknown option '--hel'"},
        {{"--Help"}, "unknown option '--Help'"},
        {{"-h"}, "unknown option '-h'"},
        {{"-"}, "unexpected argument '-'"},
        {{"data"}, "unexpected argument 'data'"},
        {{""}, "unexpected argument ''"},
        {{"--", "--help"}, "unexpected argument '--help'"},
        {{"--help=yes"}, "option '--help' takes no value"},
        {{"--version="}, "option '--version' takes no value"},
        {{"--help", "--bar", "--baz"}, "unknown option '--bar'"},
        {{"stray", "--foo"}, "unexpected argument 'stray'"},
        {{"--version", "x"}, "unexpected argument 'x'"},
        {{"---help"}, "unknown option '---help'"},
    };
    for (const error_case& c : table) {
        const parse_result r = parse(c.args);
        EXPECT_EQ(r.error, c.error) << ::testing::PrintToString(c.args);
    }
}

// A table with an option that takes a value, as later options will: both spellings, a value
// that looks like an option, and a value the option refuses.
constexpr option_row value_rows[] = {
    {"dir", "DIR", "use DIR",
     [](command_line& line, std::string_view value) {
         // The value is stored before it is judged, so a refused empty value still replaces the
         // default. That is why the "--dir=" cases expect both an error and an empty data_dir.
         line.desk.data_dir = std::string(value);
         return !value.empty();
     }},
    {"help", "", "show this help and exit",
     [](command_line& line, std::string_view) {
         line.show_help = true;
         return true;
     }},
};

struct value_case {
    args_t args;
    const char* error;
    const char* data_dir;
    bool help;
};

TEST(options, options_with_a_value) {
    // A required value is taken whatever it looks like, so "--dir --help" sets the directory to
    // "--help" and shows no help. Only the first '=' splits, which makes "--dir=a=b" give "a=b",
    // and the last of two directories wins. What was set before a fault stays set: "--help --dir"
    // fails for want of a value with help still true.
    const value_case table[] = {
        {{"--dir", "/srv/desk"}, "", "/srv/desk", false},
        {{"--dir=/srv/desk"}, "", "/srv/desk", false},
        {{"--dir=a=b"}, "", "a=b", false},
        {{"--dir", "--help"}, "", "--help", false},
        {{"--dir", "x", "--help"}, "", "x", true},
        {{"--dir", "a", "--dir", "b"}, "", "b", false},
        {{"--dir"}, "option '--dir' needs a value DIR", "./railway dbs", false},
        {{"--help", "--dir"}, "option '--dir' needs a value DIR", "./railway dbs", true},
        {{"--dir="}, "invalid value '' for option '--dir'", "", false},
        {{"--dir", ""}, "invalid value '' for option '--dir'", "", false},
        {{"--dir", "x", "y"}, "unexpected argument 'y'", "x", false},
    };
    for (const value_case& c : table) {
        const parse_result r = parse_command_line(c.args, value_rows);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.error, c.error) << what;
        EXPECT_EQ(r.line.desk.data_dir, c.data_dir) << what;
        EXPECT_EQ(r.line.show_help, c.help) << what;
    }
}

TEST(options, option_lines_put_the_help_texts_in_one_column) {
    // The column is set by the longest option with its value name, plus two blanks. "--dir DIR"
    // has 9 characters, so "--help" with its 6 is followed by 5 blanks.
    EXPECT_EQ(option_lines(value_rows),
              "  --dir DIR  use DIR\n"
              "  --help     show this help and exit\n");
    EXPECT_EQ(
        option_lines(desk_option_rows()),
        "  --help               show this help and exit\n"
        "  --version            show the version and exit\n"
        "  --check              check the data, print each problem found and exit (1 if any)\n"
        "  --report [TRAIN]     show the seats and waiting lists, or TRAIN's seat map; exit\n"
        "  --json               give the report as JSON\n"
        "  --database CONNINFO  use this PostgreSQL database (default: RAILWAY_DATABASE)\n"
        "  --import DIR         copy data directory DIR into an empty database, then exit\n"
        "  --export DIR         write the database as a new data directory DIR, then exit\n");
}

struct report_case {
    args_t args;
    const char* error;
    bool report;
    int train_no;  // 0 for every train
    bool json;
};

// The train is optional: the next argument is taken only when it is not an option.
TEST(options, the_report_and_its_train) {
    // "-1" starts with a dash, so it is not taken as the train and then fails as an unknown
    // option. A number must be exactly that of a known train: a sign or a trailing letter is
    // refused. After a refused train, report stays true with no train set. Options that do not go
    // together are faults in either order, as the export and import cases show.
    const report_case table[] = {
        {{"--report"}, "", true, 0, false},
        {{"--report", "12680"}, "", true, 12680, false},
        {{"--report=12696"}, "", true, 12696, false},
        {{"--report", "--json"}, "", true, 0, true},
        {{"--json", "--report", "12674"}, "", true, 12674, true},
        {{"--report", "12680", "--database", "dbname=x"}, "", true, 12680, false},
        {{"--report", "12681"}, "invalid value '12681' for option '--report'", true, 0, false},
        {{"--report", "12698"}, "invalid value '12698' for option '--report'", true, 0, false},
        {{"--report=5"}, "invalid value '5' for option '--report'", true, 0, false},
        {{"--report", "12680x"}, "invalid value '12680x' for option '--report'", true, 0, false},
        {{"--report", "+12680"}, "invalid value '+12680' for option '--report'", true, 0, false},
        {{"--report", "12680", "12682"}, "unexpected argument '12682'", true, 12680, false},
        {{"--report", "-1"}, "unknown option '-1'", true, 0, false},
        {{"--json"}, "--json goes with --report", false, 0, true},
        {{"--report", "--check"}, "--report and --check cannot be used together", true, 0, false},
        {{"--report", "--export", "d"},
         "--report cannot be used with --import or --export",
         true,
         0,
         false},
        {{"--import=d", "--report"},
         "--report cannot be used with --import or --export",
         true,
         0,
         false},
    };
    for (const report_case& c : table) {
        const parse_result r = parse(c.args);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.error, c.error) << what;
        EXPECT_EQ(r.line.report, c.report) << what;
        // The train is optional in the result, so it is looked up only when present; 0 stands in
        // for its absence.
        EXPECT_EQ(r.line.report_train ? train_of(*r.line.report_train).train_no : 0, c.train_no)
            << what;
        EXPECT_EQ(r.line.json, c.json) << what;
    }
}

// The expected texts carry this name and version, which shows that replies take them from the
// identity passed in.
const program_identity desk_q{"railway-desk-q", "1.2.3"};

TEST(replies, a_usage_error_goes_to_standard_error_with_status_2) {
    // "--help" comes first and is valid, yet the fault wins: the usage goes to the error text with
    // status 2, and standard output stays empty.
    const auto reply = reply_before_desk(parse({"--help", "--foo"}), desk_q, desk_option_rows());
    // An assertion that stops the test, because the lines after it dereference the optional.
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->out, "");
    EXPECT_EQ(
        reply->err,
        "railway-desk-q: unknown option '--foo'\n"
        "Usage: railway-desk-q [OPTION]...\n"
        "Options:\n"
        "  --help               show this help and exit\n"
        "  --version            show the version and exit\n"
        "  --check              check the data, print each problem found and exit (1 if any)\n"
        "  --report [TRAIN]     show the seats and waiting lists, or TRAIN's seat map; exit\n"
        "  --json               give the report as JSON\n"
        "  --database CONNINFO  use this PostgreSQL database (default: RAILWAY_DATABASE)\n"
        "  --import DIR         copy data directory DIR into an empty database, then exit\n"
        "  --export DIR         write the database as a new data directory DIR, then exit\n");
    EXPECT_EQ(reply->status, 2);
}

TEST(replies, the_version_is_one_line_on_standard_output) {
    const auto reply = reply_before_desk(parse({"--version"}), desk_q, desk_option_rows());
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->out, "railway-desk-q 1.2.3\n");
    EXPECT_EQ(reply->err, "");
    EXPECT_EQ(reply->status, 0);
}

TEST(replies, the_help_names_the_program_and_every_option) {
    // With both flags given, help is answered and not the version.
    for (const args_t& args : {args_t{"--help"}, args_t{"--version", "--help"}}) {
        const auto reply = reply_before_desk(parse(args), desk_q, desk_option_rows());
        ASSERT_TRUE(reply.has_value());
        EXPECT_TRUE(reply->out.starts_with("Usage: railway-desk-q [OPTION]...\n")) << reply->out;
        // The option list must appear whole, exactly as option_lines lays it out, so a row added
        // to the table is expected in the help without a change here.
        EXPECT_NE(reply->out.find(option_lines(desk_option_rows())), std::string::npos);
        EXPECT_NE(reply->out.find("railway-desk-q(1)"), std::string::npos);
        EXPECT_EQ(reply->err, "");
        EXPECT_EQ(reply->status, 0);
    }
}

TEST(replies, nothing_without_options) {
    // An empty optional means there is nothing to answer. A lone "--" must count the same as no
    // arguments.
    EXPECT_FALSE(reply_before_desk(parse({}), desk_q, desk_option_rows()).has_value());
    EXPECT_FALSE(reply_before_desk(parse({"--"}), desk_q, desk_option_rows()).has_value());
}

}  // namespace
}  // namespace railway::testing
