#pragma once
// One booking, and its line in an account file.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace railway {

// PNRs are issued from the first upwards. The counter at the largest 64-bit value says that
// every PNR has been issued: it is never passed, so no PNR wraps or comes round again.
inline constexpr long long first_pnr = 1000000000;
inline constexpr long long pnr_exhausted = 9223372036854775807LL;

inline constexpr char status_confirmed = 'c';
inline constexpr char status_waiting = 'w';

struct passenger {
    long long PNR = 0;
    int train_no = 0;
    int cmpt = 0;
    std::array<int, 2> frto{};  // origin and destination station indexes
    char status = 0;
    int seatno = 0;

    bool operator==(const passenger&) const = default;
};

// An account file: the verifier token, then the bookings in the order they were made.
// What follows the last readable booking is kept as it stands, so that rewriting a damaged
// file never throws away what could not be read.
struct account {
    std::string token;
    std::vector<passenger> bookings;
    std::string unreadable;
};

// "\n%lld %d %d %d %d %d %c": PNR, train number, origin, destination, compartment, seat, status.
[[nodiscard]] std::string booking_line(const passenger& p);
[[nodiscard]] account parse_account(std::string_view text);

// Reads an account file's text in place, without copying it: the token, then each readable
// booking in order; the rest, from where reading stopped, is what parse_account keeps as
// unreadable.
class account_reader {
  public:
    explicit account_reader(std::string_view text);
    [[nodiscard]] std::string_view token() const { return token_; }
    // The next booking, or nothing at the first record that cannot be read.
    [[nodiscard]] std::optional<passenger> next();
    [[nodiscard]] std::string_view rest() const { return text_.substr(kept_); }
    // The text before the rest: the token and every booking read.
    [[nodiscard]] std::string_view read_part() const { return text_.substr(0, kept_); }

  private:
    std::string_view text_;
    std::string_view token_;
    std::size_t pos_ = 0;
    std::size_t kept_ = 0;
    bool ended_ = false;
};
// The token, one line per booking, then any unreadable rest that is more than white space.
[[nodiscard]] std::string format_account(const account& a);
// The most bytes the account's file can come to: format_account's, and one more for each
// waiting booking, whose seat 0 becomes a seat of up to two digits when it is promoted.
[[nodiscard]] std::size_t largest_size(const account& a);

// Whether the rest of an account file is what a stop while a booking's line was being
// appended leaves: its line break and the start of the line as the desk writes it (numbers
// and single blanks), without the status that ends every whole record.
[[nodiscard]] bool torn_line(std::string_view rest);

}  // namespace railway
