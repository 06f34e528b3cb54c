#pragma once
// The account file: the verifier token, then one line per booking in the order they were made.
// How its text is read, written back and bounded.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/passenger.hpp"

namespace railway {

// A line of an account file that holds no booking the desk can read, kept as it stands: its
// bytes from the line break in front of it, and how many bookings come before it.
struct kept_line {
    std::size_t after = 0;
    std::string text;

    bool operator==(const kept_line&) const = default;
};

// An account file: the verifier token, then the bookings in the order they were made. A line
// that cannot be read is kept where it stands, so that rewriting a damaged file never throws
// away what could not be read.
struct account {
    std::string token;
    std::vector<passenger> bookings;
    // In file order.
    std::vector<kept_line> unreadable;
};

// "\n%lld %d %d %d %d %d %c": PNR, train number, origin, destination, compartment, seat, status.
[[nodiscard]] std::string booking_line(const passenger& p);
// The same line put at the end of text.
void append_booking_line(std::string& text, const passenger& p);
[[nodiscard]] account parse_account(std::string_view text);
// Drops the i-th booking; every unreadable line stays where it stood among the others.
void erase_booking(account& a, std::size_t i);

// One line of an account file after the token that holds more than white space.
struct account_line {
    passenger booking;
    // Empty when the line is a booking; else the line as it stands, its line break in front
    // included.
    std::string_view kept;
    // The kept line is what a stop while a booking's line was appended leaves (see
    // torn_line): the last of the file, with nothing after it.
    bool torn = false;
};

// Reads an account file's text in place, without copying it: the token, then each line.
class account_reader {
  public:
    explicit account_reader(std::string_view text);
    [[nodiscard]] std::string_view token() const { return token_; }
    // The next line, or nothing at the end of the text.
    [[nodiscard]] std::optional<account_line> next_line();
    // The next booking, passing over the lines that hold none.
    [[nodiscard]] std::optional<passenger> next();
    // What follows the last booking read (or the token): empty when a line appended there
    // would be a line of its own after a whole record.
    [[nodiscard]] std::string_view rest() const { return text_.substr(after_booking_); }
    // The text before the line read last: the file as it was before that line was appended.
    [[nodiscard]] std::string_view before_line() const { return text_.substr(0, line_start_); }

  private:
    std::string_view text_;
    std::string_view token_;
    std::size_t pos_ = 0;
    std::size_t line_start_ = 0;
    std::size_t after_booking_ = 0;
};
// The token, each booking as its line, each unreadable line where it stood.
[[nodiscard]] std::string format_account(const account& a);
// The most bytes the account's file can come to: format_account's, and one more for each
// waiting booking, whose seat 0 becomes a seat of up to two digits when it is promoted.
[[nodiscard]] std::size_t largest_size(const account& a);

// Whether the rest of an account file is what a stop while a booking's line was being
// appended leaves: its line break and the start of the line as the desk writes it (numbers
// and single blanks), without the status that ends every whole record.
[[nodiscard]] bool torn_line(std::string_view rest);

}  // namespace railway
