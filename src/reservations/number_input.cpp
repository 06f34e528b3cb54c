#include "reservations/number_input.hpp"

#include <algorithm>
#include <charconv>

namespace railway {

namespace {

// What a typed number may stand between: spaces, tabs and the other blanks a line can hold.
constexpr bool blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool only_blanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(), blank);
}

// A '+' may stand before the digits, a '-' too, but not both. Only the line's own characters
// count: a number never runs on into the next line.
std::optional<int> leading(std::string_view line, std::size_t& end) {
    std::size_t at = 0;
    while (at < line.size() && blank(line[at])) ++at;
    if (at < line.size() && line[at] == '+') {
        ++at;
        if (at < line.size() && line[at] == '-') return std::nullopt;
    }
    int value = 0;
    const char* first = line.data() + at;
    const auto [stop, ec] = std::from_chars(first, line.data() + line.size(), value);
    if (ec != std::errc{}) return std::nullopt;
    end = static_cast<std::size_t>(stop - line.data());
    return value;
}

}  // namespace

std::string read_filled_line(console& con) {
    for (;;) {
        std::string line = con.read_line();
        if (!only_blanks(line)) return line;
    }
}

std::optional<int> parse_whole_number(std::string_view line) {
    std::size_t end = 0;
    const auto n = leading(line, end);
    if (!n || !only_blanks(line.substr(end))) return std::nullopt;
    return n;
}

std::optional<int> parse_leading_number(std::string_view line) {
    std::size_t end = 0;
    return leading(line, end);
}

}  // namespace railway
