#include "store/account_format.hpp"

#include <gtest/gtest.h>

#include "store/field_reader.hpp"
#include "support/stored_booking.hpp"

namespace railway {
namespace {

using testing::stored_booking;

const passenger first = stored_booking(1000000000, 12684, 3, {3, 29}, 'c', 1);
const passenger waiting = stored_booking(1000000001, 12674, 4, {2, 9}, 'w', 0);

TEST(account_format, booking_line_is_the_stored_record) {
    EXPECT_EQ(booking_line(first), "\n1000000000 12684 3 29 3 1 c");
    EXPECT_EQ(booking_line(waiting), "\n1000000001 12674 2 9 4 0 w");
    EXPECT_EQ(booking_line(stored_booking(-5, -1, -2, {-3, -4}, 'x', -6)), "\n-5 -1 -3 -4 -2 -6 x");
    EXPECT_EQ(booking_line(stored_booking(pnr_exhausted, 12684, 1, {1, 2}, 'c', 60)),
              "\n9223372036854775807 12684 1 2 1 60 c");
    std::string text = "$tok";
    append_booking_line(text, first);
    append_booking_line(text, waiting);
    EXPECT_EQ(text, "$tok" + booking_line(first) + booking_line(waiting));
}

struct read_case {
    const char* name;
    std::string text;
    std::string token;
    std::vector<passenger> bookings;
    std::vector<kept_line> unreadable;
};

class account_reading : public ::testing::TestWithParam<read_case> {};

TEST_P(account_reading, yields_each_record_once) {
    const read_case& c = GetParam();
    const account a = parse_account(c.text);
    EXPECT_EQ(a.token, c.token);
    EXPECT_EQ(a.bookings, c.bookings);
    EXPECT_EQ(a.unreadable, c.unreadable);
}

INSTANTIATE_TEST_SUITE_P(
    files, account_reading,
    ::testing::Values(
        read_case{"token_alone", "$tok", "$tok", {}, {}},
        read_case{"long_token_with_odd_bytes",
                  "  $argon2id$v=19\x01\xffm=8$abcdefghijklmnopq\x7f\n1000000000 12684 3 29 3 1 c",
                  "$argon2id$v=19\x01\xffm=8$abcdefghijklmnopq\x7f",
                  {first},
                  {}},
        read_case{"empty_file", "", "", {}, {}},
        read_case{"one_booking", "$tok\n1000000000 12684 3 29 3 1 c", "$tok", {first}, {}},
        read_case{"two_bookings",
                  "$tok\n1000000000 12684 3 29 3 1 c\n1000000001 12674 2 9 4 0 w",
                  "$tok",
                  {first, waiting},
                  {}},
        read_case{"extra_line_break", "$tok\n1000000000 12684 3 29 3 1 c\n", "$tok", {first}, {}},
        read_case{"windows_line_ends",
                  "$tok\r\n1000000000 12684 3 29 3 1 c\r\n1000000001 12674 2 9 4 0 w\r\n",
                  "$tok",
                  {first, waiting},
                  {}},
        read_case{"truncated_last_record",
                  "$tok\n1000000000 12684 3 29 3 1 c\n1000000001 12674 2",
                  "$tok",
                  {first},
                  {{1, "\n1000000001 12674 2"}}},
        read_case{"non_number_field",
                  "$tok\n1000000000 12684 x 29 3 1 c",
                  "$tok",
                  {},
                  {{0, "\n1000000000 12684 x 29 3 1 c"}}},
        read_case{"number_too_big_for_int",
                  "$tok\n1 99999999999 3 29 3 1 c",
                  "$tok",
                  {},
                  {{0, "\n1 99999999999 3 29 3 1 c"}}},
        read_case{"signs",
                  "$tok\n+1000000000 +12684 -3 29 3 1 c",
                  "$tok",
                  {stored_booking(1000000000, 12684, 3, {-3, 29}, 'c', 1)},
                  {}},
        read_case{"plus_then_minus",
                  "$tok\n+-1 12684 3 29 3 1 c",
                  "$tok",
                  {},
                  {{0, "\n+-1 12684 3 29 3 1 c"}}},
        read_case{
            "sign_alone", "$tok\n- 12684 3 29 3 1 c", "$tok", {}, {{0, "\n- 12684 3 29 3 1 c"}}},
        read_case{"largest_pnr",
                  "$tok\n9223372036854775807 12684 3 29 3 1 c",
                  "$tok",
                  {stored_booking(pnr_exhausted, 12684, 3, {3, 29}, 'c', 1)},
                  {}},
        read_case{"pnr_past_64_bits",
                  "$tok\n9223372036854775808 12684 3 29 3 1 c",
                  "$tok",
                  {},
                  {{0, "\n9223372036854775808 12684 3 29 3 1 c"}}},
        read_case{"smallest_pnr",
                  "$tok\n-9223372036854775808 12684 3 29 3 1 c",
                  "$tok",
                  {stored_booking(-9223372036854775807LL - 1, 12684, 3, {3, 29}, 'c', 1)},
                  {}},
        read_case{"many_leading_zeros",
                  "$tok\n00000000000000000000001000000000 012684 3 29 3 1 c",
                  "$tok",
                  {first},
                  {}},
        read_case{"int_limits",
                  "$tok\n1 -2147483648 2147483647 0 0 0 w",
                  "$tok",
                  {stored_booking(1, -2147483647 - 1, 0, {2147483647, 0}, 'w', 0)},
                  {}},
        read_case{"past_int_limit",
                  "$tok\n1 -2147483649 0 0 0 0 w",
                  "$tok",
                  {},
                  {{0, "\n1 -2147483649 0 0 0 0 w"}}},
        read_case{"any_white_space_but_a_line_break_between_fields",
                  "$tok\n  1000000000\t12684\r 3 29  3\v1\fc \r",
                  "$tok",
                  {first},
                  {}},
        // A line that cannot be read hides nothing after it: a record never runs on into the
        // next line, and a line is a booking only when nothing follows its status.
        read_case{"damaged_lines_between_bookings",
                  "$tok\n1000000000 12684 3 29 3 1 c\n99999999999999999999 12674 2 9 1 2 c"
                  "\n\n  12674 x 9 1 2 c\n1000000001 12674 2 9 4 0 w",
                  "$tok",
                  {first, waiting},
                  {{1, "\n99999999999999999999 12674 2 9 1 2 c"}, {1, "\n  12674 x 9 1 2 c"}}},
        read_case{"a_line_cut_short_takes_nothing_from_the_next",
                  "$tok\n1000000005 12674 2\n1000000000 12684 3 29 3 1 c",
                  "$tok",
                  {first},
                  {{0, "\n1000000005 12674 2"}}},
        read_case{"a_record_over_two_lines",
                  "$tok\n1000000000 12684\n3 29 3 1 c",
                  "$tok",
                  {},
                  {{0, "\n1000000000 12684"}, {0, "\n3 29 3 1 c"}}},
        read_case{"more_after_the_status",
                  "$tok\n1000000000 12684 3 29 3 1 cX\n1000000000 12684 3 29 3 1 c w",
                  "$tok",
                  {},
                  {{0, "\n1000000000 12684 3 29 3 1 cX"}, {0, "\n1000000000 12684 3 29 3 1 c w"}}},
        read_case{"junk_beside_the_token",
                  "$tok junk\n1000000000 12684 3 29 3 1 c",
                  "$tok",
                  {first},
                  {{0, " junk"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(account_format, rewriting_keeps_the_shape_and_what_could_not_be_read) {
    account a = parse_account("$tok\n1000000000 12684 3 29 3 1 c\n");
    EXPECT_EQ(format_account(a), "$tok\n1000000000 12684 3 29 3 1 c")
        << "a trailing line break is not carried over";
    a.bookings.clear();
    EXPECT_EQ(format_account(a), "$tok") << "cancelling the only booking leaves the token alone";

    account damaged = parse_account("$tok\n1000000000 12684 3 29 3 1 c\nGARBAGE 1 2");
    damaged.bookings.push_back(waiting);
    EXPECT_EQ(format_account(damaged),
              "$tok\n1000000000 12684 3 29 3 1 c\nGARBAGE 1 2\n1000000001 12674 2 9 4 0 w")
        << "a new booking goes at the end, where a reader finds it, and nothing is thrown away";
}

TEST(account_format, a_line_that_cannot_be_read_stays_where_it_stands) {
    const std::string a = "\n1000000000 12684 3 29 3 1 c", b = "\n1000000001 12674 2 9 4 0 w";
    const std::string text = "$tok junk" + a + "\nGARBAGE" + b + "\n12 x";
    EXPECT_EQ(format_account(parse_account(text)), text);
    for (const std::size_t i : {0u, 1u}) {
        account damaged = parse_account(text);
        erase_booking(damaged, i);
        EXPECT_EQ(format_account(damaged), i == 0 ? "$tok junk\nGARBAGE" + b + "\n12 x"
                                                  : "$tok junk" + a + "\nGARBAGE\n12 x");
    }
}

// Only the last line, with nothing after it, can be what a stop in the middle of an append
// left; the same bytes with a line after them are a damaged line like any other.
TEST(account_format, only_a_last_line_cut_short_is_an_unfinished_append) {
    const std::string a = "\n1000000000 12684 3 29 3 1 c";
    struct torn_case {
        const char* name;
        std::string text;
        // The file without the line cut short; empty when it has none.
        std::string whole;
    };
    const torn_case table[] = {
        {"the start of a line", "$tok" + a + "\n1000000005 12674 2", "$tok" + a},
        {"its line break alone", "$tok" + a + "\n", "$tok" + a},
        {"after a damaged line", "$tok\nGARBAGE\n1000000005 12674 2", "$tok\nGARBAGE"},
        {"in the middle", "$tok\n1000000005 12674 2" + a, ""},
        {"a letter in it", "$tok" + a + "\n1000000005 12674 x", ""},
        {"two line breaks", "$tok" + a + "\n\n", ""},
        {"a whole record", "$tok" + a, ""},
    };
    for (const torn_case& c : table) {
        account_reader in(c.text);
        std::string whole;
        while (const auto line = in.next_line())
            if (line->torn) whole = in.before_line();
        EXPECT_EQ(whole, c.whole) << c.name;
    }
}

TEST(account_format, a_byte_after_a_status_survives_a_rewrite) {
    for (const std::string tail : {"X", "XY", "\x01"}) {
        const std::string text =
            "$tok\n1000000000 12684 3 29 3 1 c" + tail + "\n1000000001 12674 2 9 4 0 w";
        EXPECT_EQ(format_account(parse_account(text)), text) << tail;
    }
}

}  // namespace
}  // namespace railway

namespace railway {
namespace {

using testing::stored_booking;

// Digits read eight at a time give what reading them one by one gives, wherever the number
// ends and whatever byte ends it.
TEST(read_digits, eight_at_a_time_is_one_at_a_time) {
    const std::string enders = std::string(" \n/:\0\x80\xff", 7) + "ac";
    for (std::size_t length = 0; length <= 21; ++length)
        for (const char ender : enders)
            for (std::size_t max_digits : {5u, 9u, 18u, 19u}) {
                std::string text;
                for (std::size_t i = 0; i < length; ++i)
                    text += static_cast<char>('0' + (i * 7 + length) % 10);
                text += ender;
                text += "12345678";
                // Also with the text ending right after the digits.
                for (const std::size_t end : {text.size(), length}) {
                    std::size_t count = 0;
                    std::uint64_t value = 0;
                    for (; count < max_digits && count < end &&
                           static_cast<unsigned char>(text[count] - '0') < 10;
                         ++count)
                        value = value * 10 + static_cast<unsigned char>(text[count] - '0');
                    const leading_digits d =
                        read_digits(text.data(), text.data() + end, max_digits);
                    EXPECT_EQ(d.count, count) << text << ' ' << max_digits << ' ' << end;
                    EXPECT_EQ(d.value, value) << text << ' ' << max_digits << ' ' << end;
                }
            }
}

}  // namespace
}  // namespace railway
