// Numbers typed as lines: what a choice of train, compartment or row reads as. A '+' or '-'
// may lead, blanks of any kind may stand around it, and a number that does not fit is none.
#include "reservations/number_input.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string_view>

#include "support/scripted_console.hpp"

namespace railway {
namespace {

struct typed_number {
    std::string_view line;
    std::optional<int> whole;
    std::optional<int> leading;
};

constexpr std::optional<int> none = std::nullopt;

constexpr typed_number typed_numbers[] = {
    {"5", 5, 5},
    {"  12  ", 12, 12},
    {"\t3\r", 3, 3},
    {"\v\f7\v", 7, 7},
    {"007", 7, 7},
    {"+4", 4, 4},
    {"-2", -2, -2},
    {"-0", 0, 0},
    {"+-2", none, none},
    {"-+2", none, none},
    {"--2", none, none},
    {"+ 5", none, none},
    {"+", none, none},
    {"-", none, none},
    {"", none, none},
    {"   ", none, none},
    {"abc", none, none},
    {"x5", none, none},
    {"3abc", none, 3},
    {"3 4", none, 3},
    {"1.5", none, 1},
    {"0x10", none, 0},
    {"2147483647", INT_MAX, INT_MAX},
    {"-2147483648", INT_MIN, INT_MIN},
    {"2147483648", none, none},
    {"-2147483649", none, none},
    {"99999999999999999999", none, none},
    {"99999999999999999999 1", none, none},
};

TEST(number_input, reads_a_typed_line_as_a_whole_or_a_leading_number) {
    for (const typed_number& c : typed_numbers) {
        const std::string shown = "line \"" + std::string(c.line) + "\"";
        EXPECT_EQ(parse_whole_number(c.line), c.whole) << shown;
        EXPECT_EQ(parse_leading_number(c.line), c.leading) << shown;
    }
}

TEST(number_input, a_number_never_runs_on_past_the_line_it_was_typed_on) {
    // The bytes after the view's end are not the line's, even when they are digits.
    constexpr std::string_view typed = "12345";
    EXPECT_EQ(parse_whole_number(typed.substr(0, 2)), 12);
    EXPECT_EQ(parse_leading_number(typed.substr(0, 3)), 123);
}

TEST(number_input, blank_lines_before_the_typed_one_are_passed_over) {
    testing::scripted_console con("\n  \n\t\v\n 7 \n8\n");
    EXPECT_EQ(read_filled_line(con), " 7 ");
    EXPECT_EQ(read_filled_line(con), "8");
}

}  // namespace
}  // namespace railway
