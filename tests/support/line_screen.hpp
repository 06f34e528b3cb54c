#pragma once
// What one line of a terminal shows after a line's echo, so that a test can hold what was
// typed against what the user saw: characters in as many columns as a terminal gives them,
// "\b" one column back, a combining mark on the character before it, and "\n" the end.
#include <string>
#include <string_view>

namespace railway::testing {

// The line as shown, blanks at its end left out, and where the cursor stands in it (columns
// from the line's start).
struct shown_line {
    std::string text;
    int cursor = 0;
};

[[nodiscard]] shown_line show_echo(std::string_view echo);

}  // namespace railway::testing
