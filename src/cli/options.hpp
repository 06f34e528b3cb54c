#pragma once
// The command line: a table of long options, each with the handling of its value, and a
// parser over any such table. Nothing here prints or exits.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/catalogue.hpp"
#include "desk_options.hpp"

namespace railway {

// What the command line asks for. A new option is one row in desk_option_rows() that records
// itself here (or in the desk's options) and, when it asks for something other than running
// the desk, the handling of that in main.
struct command_line {
    bool show_help = false;
    bool show_version = false;
    // Check the data and exit, instead of running the desk.
    bool check = false;
    // Show the seats and waiting lists and exit: of every train, or of this one.
    bool report = false;
    std::optional<train_id> report_train;
    // The report as JSON, for scripts.
    bool json = false;
    desk_options desk;
    // A connection string of the database to run on, in place of the text files.
    std::optional<std::string> database;
    // A data directory to copy into the database, or to write the database out as.
    std::optional<std::string> import_dir;
    std::optional<std::string> export_dir;
};

struct option_row {
    std::string_view name;        // without the leading "--"
    std::string_view value_name;  // as shown in the help; empty when the option takes none
    std::string_view help;        // its one line in the help
    // Records the option (and its value) in the command line; false when the value is
    // unusable.
    bool (*apply)(command_line& line, std::string_view value);
    // The value may be left out: then apply gets an empty one.
    bool value_optional = false;
};

struct parse_result {
    command_line line;
    std::string error;  // one line, without the program's name; empty when all was understood
};

// The options of both programs.
[[nodiscard]] std::span<const option_row> desk_option_rows();

// The usage error of options that cannot go together (a move needs a database and excludes
// --check and the other move), or nothing.
[[nodiscard]] std::string_view conflicting_options(const command_line& line, bool database_chosen);

// Reads the arguments after the program's name: "--name", "--name VALUE" and "--name=VALUE";
// "--" ends the options. An optional value is the next argument only when that does not
// begin with '-'. The first argument that cannot be used ends the parse with its error, and
// options that cannot go together end it after the last.
[[nodiscard]] parse_result parse_command_line(std::span<const std::string_view> args,
                                              std::span<const option_row> rows);

// One line per option, "  --name VALUE  help", the help texts in one column.
[[nodiscard]] std::string option_lines(std::span<const option_row> rows);

}  // namespace railway
