#pragma once
// Numbers typed as lines. Blank lines are passed over, as a number read skips white space.
#include <optional>
#include <string>
#include <string_view>

#include "shell/console.hpp"

namespace railway {

// The next line that holds more than white space.
[[nodiscard]] std::string read_filled_line(console& con);
// The line is one whole number, blanks around it aside; anything else gives nothing.
[[nodiscard]] std::optional<int> parse_whole_number(std::string_view line);
// The number the line starts with, blanks before it aside; the rest of the line is ignored.
[[nodiscard]] std::optional<int> parse_leading_number(std::string_view line);

}  // namespace railway
