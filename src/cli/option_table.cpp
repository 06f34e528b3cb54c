// The options of both programs, one row each.
#include <charconv>

#include "cli/options.hpp"

namespace railway {

namespace {

// An empty value names nothing.
bool set(std::optional<std::string>& into, std::string_view value) {
    if (value.empty()) return false;
    into = std::string(value);
    return true;
}

// A train's public number, as the train list shows it; nothing else names a train.
bool set_train(std::optional<train_id>& into, std::string_view value) {
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size()) return false;
    into = train_index(number);
    return into.has_value();
}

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
         return value.empty() || set_train(line.report_train, value);
     },
     true},
    {"json", "", "give the report as JSON",
     [](command_line& line, std::string_view) {
         line.json = true;
         return true;
     }},
    {"database", "CONNINFO", "use this PostgreSQL database (default: RAILWAY_DATABASE)",
     [](command_line& line, std::string_view value) { return set(line.database, value); }},
    {"import", "DIR", "copy data directory DIR into an empty database, then exit",
     [](command_line& line, std::string_view value) { return set(line.import_dir, value); }},
    {"export", "DIR", "write the database as a new data directory DIR, then exit",
     [](command_line& line, std::string_view value) { return set(line.export_dir, value); }},
};

}  // namespace

std::span<const option_row> desk_option_rows() {
    return rows;
}

}  // namespace railway
