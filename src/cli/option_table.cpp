// The options of both programs, one row each.
#include "cli/options.hpp"

namespace railway {

namespace {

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
};

}  // namespace

std::span<const option_row> desk_option_rows() {
    return rows;
}

}  // namespace railway
