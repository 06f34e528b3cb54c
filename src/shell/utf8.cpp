#include "shell/utf8.hpp"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <array>

namespace railway::utf8 {

namespace {

struct code_range {
    char32_t first;
    char32_t last;
};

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

namespace {

// The widths the C library knows are those of its UTF-8 locales, whatever locale the desk was
// started in: the desk writes UTF-8 either way. Made once and never changed.
locale_t utf8_locale() {
    static const locale_t made = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        if (l == locale_t{}) l = newlocale(LC_CTYPE_MASK, "C.utf8", locale_t{});
        return l;
    }();
    return made;
}

}  // namespace

int columns(char32_t code) {
    const locale_t utf8 = utf8_locale();
    // Without a UTF-8 locale nothing is known of widths: one column each.
    if (utf8 == locale_t{}) return 1;
    // Only this thread's locale changes, and only for the call.
    const locale_t before = uselocale(utf8);
    const int width = wcwidth(static_cast<wchar_t>(code));
    uselocale(before);
    return width;
}

std::string encode(char32_t code) {
    std::string bytes;
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xc0 | (code >> 6));
        bytes += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        bytes += static_cast<char>(0xe0 | (code >> 12));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        bytes += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        bytes += static_cast<char>(0xf0 | (code >> 18));
        bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        bytes += static_cast<char>(0x80 | (code & 0x3f));
    }
    return bytes;
}

std::string shown_text(std::string_view text) {
    std::string shown;
    while (!text.empty()) {
        const prefix p = read_prefix(text);
        const std::string_view piece = text.substr(0, p.length);
        const bool readable = p.kind == prefix_kind::character && !is_control(decode(piece));
        if (readable) {
            shown += piece;
        } else {
            shown += '?';
        }
        text.remove_prefix(p.length);
    }
    return shown;
}

}  // namespace railway::utf8
