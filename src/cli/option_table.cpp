// The options of both programs, one row each.
#include <charconv>

#include "cli/options.hpp"

namespace railway {

namespace {

// An empty value names nothing.
bool set(std::optional<std::string>& into, std::string_view value) {
    // Refusing here makes "--import=" a usage error instead of a move with a nameless directory.
    if (value.empty()) return false;
    into = std::string(value);
    return true;
}

// A train's public number, as the train list shows it; nothing else names a train.
bool set_train(std::optional<train_id>& into, std::string_view value) {
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // Text left after the number fails too, so "12676x" is refused, not read as 12676.
    if (error != std::errc() || end != value.data() + value.size()) return false;
    // 12678 lies 4 above the first number, 12674, and gives index 2; 12675 falls between two
    // trains and gives nothing, which makes the value invalid.
    into = train_index(number);
    return into.has_value();
}

// The parser finds a row by its name and calls its function with the value; the help lists the
// rows in this order. A false return becomes the "invalid value" error. The functions capture
// nothing, as they must to convert to the plain function pointer in option_row.
constexpr option_row rows[] = {
    {"help", "", "show this help and exit",
     [](command_line& line, std::string_view) {
         line.show_help = true;
         return true;
     }},
    {"version", "", "show the version and exit",
     [](command_line& line, std::string_view) {
         line.show_version = true;
         return true;
     }},
    {"check", "", "check the data, print each problem found and exit (1 if any)",
     [](command_line& line, std::string_view) {
         line.check = true;
         return true;
     }},
    {"report", "TRAIN", "show the seats and waiting lists, or TRAIN's seat map; exit",
     [](command_line& line, std::string_view value) {
         line.report = true;
         // "--report" alone and "--report=" both arrive with an empty value and mean every train;
         // anything else must be a train's number.
         return value.empty() || set_train(line.report_train, value);
     },
     true},
    {"json", "", "give the report as JSON",
     [](command_line& line, std::string_view) {
         line.json = true;
         return true;
     }},
    // An empty connection string leaves everything to libpq's environment (PGHOST and the
    // rest), as with every PostgreSQL client.
    {"database", "CONNINFO", "use this PostgreSQL database (default: RAILWAY_DATABASE)",
     [](command_line& line, std::string_view value) {
         line.database = std::string(value);
         return true;
     }},
    {"import", "DIR", "copy data directory DIR into an empty database, then exit",
     [](command_line& line, std::string_view value) { return set(line.import_dir, value); }},
    {"export", "DIR", "write the database as a new data directory DIR, then exit",
     [](command_line& line, std::string_view value) { return set(line.export_dir, value); }},
};

}  // namespace

std::span<const option_row> desk_option_rows() {
    return rows;
}

// The checks run in order and the first that applies gives the message, so both moves together
// with --check are reported as two moves. Clashes with --report are found by the parser itself.
std::string_view conflicting_options(const command_line& line, bool database_chosen) {
    if (!line.import_dir && !line.export_dir) return {};
    if (line.import_dir && line.export_dir) return "--import and --export cannot be used together";
    if (line.check) return "--check cannot be used with --import or --export";
    if (!database_chosen)
        return "--import and --export need --database CONNINFO or RAILWAY_DATABASE";
    return {};
}

}  // namespace railway
