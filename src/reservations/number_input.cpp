#include "reservations/number_input.hpp"

#include "store/field_reader.hpp"

namespace railway {

std::string read_filled_line(console& con) {
    for (;;) {
        std::string line = con.read_line();
        if (!only_space(line)) return line;
    }
}

namespace {

// Only the line's own characters count: a number never runs on into the next line.
std::optional<int> leading(std::string_view line, std::size_t& end) {
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    field_reader in(line.substr(at));
    const auto n = in.read_int();
    end = at + in.position();
    return n;
}

}  // namespace

std::optional<int> parse_whole_number(std::string_view line) {
    std::size_t end = 0;
    const auto n = leading(line, end);
    if (!n || !only_space(line.substr(end))) return std::nullopt;
    return n;
}

std::optional<int> parse_leading_number(std::string_view line) {
    std::size_t end = 0;
    return leading(line, end);
}

}  // namespace railway
