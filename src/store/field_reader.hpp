#pragma once
// Reads white-space-separated fields from text the way the stored files are meant to be read:
// each read skips white space first; a number that does not fit or is not there fails.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace railway {

class field_reader {
  public:
    explicit field_reader(std::string_view text) : text_(text) {}

    [[nodiscard]] std::optional<long long> read_int64();
    [[nodiscard]] std::optional<int> read_int();
    // A token up to the next white space; fails only at the end of the text.
    [[nodiscard]] std::optional<std::string_view> read_token();
    [[nodiscard]] std::optional<char> read_char();
    // One character exactly as it stands, white space included.
    [[nodiscard]] std::optional<char> read_raw_char();

    [[nodiscard]] std::size_t position() const { return pos_; }
    [[nodiscard]] std::string_view rest() const { return text_.substr(pos_); }

  private:
    void skip_space();

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Inline: the start calls it for every byte of every booking.
[[nodiscard]] constexpr bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
[[nodiscard]] bool only_space(std::string_view text);

// The digits '0'..'9' at the front of [at, end), at most max_digits (19 at most) of them:
// how many, and the number they make.
struct leading_digits {
    std::size_t count = 0;
    std::uint64_t value = 0;
};

// Eight bytes at a time where eight are there: every booking holds two numbers of five and ten
// digits, and a start reads a million bookings.
[[nodiscard]] inline leading_digits read_digits(const char* at, const char* end,
                                                std::size_t max_digits) {
    constexpr std::uint64_t zeros = 0x3030303030303030u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    constexpr std::uint64_t powers[] = {1,      10,      100,      1000,     10000,
                                        100000, 1000000, 10000000, 100000000};
    leading_digits out;
    while (out.count < max_digits && end - at >= 8) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, at, 8);
        // Each byte less '0' by exclusive or: 0..9 for a digit and only for a digit. A byte of
        // ten or more shows its high bit once 0x76 is added (the high bits kept out of the
        // sum, so that no byte carries into the next).
        const std::uint64_t x = chunk ^ zeros;
        const std::uint64_t not_digit = (((x & ~highs) + 0x7676767676767676u) | x) & highs;
        const std::size_t k = std::min<std::size_t>(
            not_digit == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(not_digit)) / 8,
            max_digits - out.count);
        if (k == 0) break;
        // The k digits moved up to the end of the word, the first the most significant, then
        // joined in pairs, fours and eights.
        std::uint64_t v = x << (8 * (8 - k));
        v = ((v & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8;
        v = ((v & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
        v = ((v & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32;
        out.value = out.value * powers[k] + v;
        out.count += k;
        at += k;
        if (k < 8) return out;
    }
    for (; out.count < max_digits && at < end && static_cast<unsigned char>(*at - '0') < 10; ++at) {
        out.value = out.value * 10 + static_cast<unsigned char>(*at - '0');
        ++out.count;
    }
    return out;
}

}  // namespace railway
