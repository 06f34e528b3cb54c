/*
 * Splits UTF-8 text into characters and classes their code points by range tables. A caller runs
 * read_prefix on the bytes at hand, passes the bytes of a whole character to decode, and gives the
 * code point to is_control and columns. Validation happens in read_prefix alone; decode takes its
 * input as well formed. Nothing is kept between calls, so after an incomplete prefix the same
 * bytes must be passed again with more behind them.
 */
#include "shell/utf8.hpp"

#include <algorithm>
#include <array>

namespace railway::utf8 {

namespace {

struct code_range {
    char32_t first;
    char32_t last;
};

// The common combining marks; a mark outside these is shown one column wide.
constexpr std::array<code_range, 12> combining = {{
    {0x0300, 0x036f},
    {0x0483, 0x0489},
    {0x0591, 0x05bd},
    {0x0610, 0x061a},
    {0x064b, 0x065f},
    {0x0e31, 0x0e31},
    {0x0e34, 0x0e3a},
    {0x1ab0, 0x1aff},
    {0x1dc0, 0x1dff},
    {0x200b, 0x200d},
    {0x20d0, 0x20ff},
    {0xfe00, 0xfe0f},
}};

constexpr std::array<code_range, 14> wide = {{
    {0x1100, 0x115f},
    {0x2e80, 0x303e},
    {0x3041, 0x33ff},
    {0x3400, 0x4dbf},
    {0x4e00, 0x9fff},
    {0xa000, 0xa4cf},
    {0xac00, 0xd7a3},
    {0xf900, 0xfaff},
    {0xfe30, 0xfe4f},
    {0xff00, 0xff60},
    {0xffe0, 0xffe6},
    {0x1f300, 0x1f64f},
    {0x1f900, 0x1f9ff},
    {0x20000, 0x3fffd},
}};

constexpr std::array<code_range, 4> reordering = {{
    {0x061c, 0x061c},
    {0x200e, 0x200f},
    {0x202a, 0x202e},
    {0x2066, 0x2069},
}};

// Both ends of a range count as inside. The scan is linear, so the tables need no particular
// order.
template <std::size_t N>
bool in(const std::array<code_range, N>& ranges, char32_t code) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [code](const code_range& r) { return code >= r.first && code <= r.last; });
}

// 0 for a byte that can start no character: the continuation bytes, 0xc0 and 0xc1, which could
// only begin overlong forms, and 0xf5 and above.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 0;
}

// The second byte is narrower after some leads, which keeps out overlong forms, surrogates
// and code points past U+10FFFF.
bool fits_after(unsigned char lead, unsigned char second) {
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
    return second >= low && second <= high;
}

bool is_continuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xbf;
}

}  // namespace

prefix read_prefix(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = sequence_length(lead);
    if (length == 0) return {prefix_kind::invalid, 1};
    const std::size_t present = std::min(length, text.size());
    for (std::size_t i = 1; i < present; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool fits = i == 1 ? fits_after(lead, byte) : is_continuation(byte);
        // The byte that does not fit stays out of the length, as it may start the next character:
        // e2 82 41 gives an invalid prefix of 2, and 41 is read afresh.
        if (!fits) return {prefix_kind::invalid, i};
    }
    if (present < length) return {prefix_kind::incomplete, present};
    return {prefix_kind::character, length};
}

char32_t decode(std::string_view character) {
    const auto lead = static_cast<unsigned char>(character.front());
    if (character.size() == 1) return lead;
    // The lead keeps 5, 4 or 3 bits for sequences of 2, 3 or 4 bytes.
    char32_t code = lead & (0x7fu >> character.size());
    // Each further byte adds its low six bits: e2 82 ac starts at 0x2, becomes 0x82, then 0x20ac.
    for (const char c : character.substr(1))
        code = (code << 6) | (static_cast<unsigned char>(c) & 0x3fu);
    return code;
}

bool is_control(char32_t code) {
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || in(reordering, code);
}

int columns(char32_t code) {
    if (in(combining, code)) return 0;
    if (in(wide, code)) return 2;
    return 1;
}

}  // namespace railway::utf8
