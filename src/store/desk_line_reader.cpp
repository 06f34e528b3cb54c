#include "store/desk_line_reader.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "store/booked_numbers.hpp"
#include "store/field_reader.hpp"

namespace railway {

namespace {

constexpr std::size_t window = 32;
// A number's eight bytes are loaded where it starts, up to eight past the window's end.
constexpr std::size_t window_reach = window + 8;

struct window_masks {
    std::uint32_t spaces = 0;
    std::uint32_t digits = 0;
};

#if defined(__SSE2__)
window_masks masks_of(const char* w) {
    window_masks m;
    for (std::size_t half = 0; half < window; half += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + half));
        const __m128i spaces = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
        const __m128i from_zero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
        const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(from_zero, _mm_set1_epi8(9)), from_zero);
        m.spaces |= static_cast<std::uint32_t>(_mm_movemask_epi8(spaces)) << half;
        m.digits |= static_cast<std::uint32_t>(_mm_movemask_epi8(digits)) << half;
    }
    return m;
}
#else
// The high bit of each byte, gathered into the low eight bits in byte order.
std::uint32_t gathered(std::uint64_t highs_set) {
    return static_cast<std::uint32_t>(((highs_set >> 7) * 0x0102040810204080u) >> 56);
}

window_masks masks_of(const char* w) {
    constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Fu;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    window_masks m;
    for (std::size_t at = 0; at < window; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, w + at, 8);
        const std::uint64_t blank = word ^ 0x2020202020202020u;
        const std::uint64_t spaces = ~(((blank & lows) + lows) | blank) & highs;
        const std::uint64_t from_zero = word ^ 0x3030303030303030u;
        const std::uint64_t digits =
            ~(((from_zero & lows) + 0x7676767676767676u) | from_zero) & highs;
        m.spaces |= gathered(spaces) << at;
        m.digits |= gathered(digits) << at;
    }
    return m;
}
#endif

// The number that the count digits at the front of the eight bytes at make (1 to 8 of them).
std::uint64_t digits_value(const char* at, unsigned count) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, 8);
    std::uint64_t v = (word ^ 0x3030303030303030u) << (8 * (8 - count));
    v = ((v & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
    v = ((v & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32;
    return v;
}

}  // namespace

bool read_desk_line(const char*& at, const char* end, passenger& p) {
    // The numbers are read from words whose first byte is the lowest.
    if constexpr (std::endian::native != std::endian::little) return false;
    const char* const first = at;
    const auto size = static_cast<std::size_t>(end - first);
    // Near the end of the text the window is a copy, zeros past the end: neither spaces nor
    // digits.
    char copy[window_reach] = {};
    const char* w = first;
    if (size < window_reach) {
        std::memcpy(copy, first, size);
        w = copy;
    }
    const window_masks m = masks_of(w);
    constexpr int fields = 6;
    std::array<unsigned, fields> space_at{};
    std::uint32_t rest = m.spaces;
    for (unsigned& s : space_at) {
        if (rest == 0) return false;
        s = static_cast<unsigned>(std::countr_zero(rest));
        rest &= rest - 1;
    }
    const unsigned last = space_at[fields - 1];
    // Up to the last space, digits and single spaces, starting with a digit.
    const std::uint32_t before_last = (std::uint32_t{1} << last) - 1;
    const bool plain = ((m.digits | m.spaces) & before_last) == before_last &&
                       ((m.spaces & (m.spaces >> 1) & before_last) | (m.spaces & 1)) == 0;
    std::array<unsigned, fields> start{};
    std::array<unsigned, fields> length{};
    bool short_numbers = space_at[0] <= 16;
    for (int k = 0; k < fields; ++k) {
        start[k] = k == 0 ? 0 : space_at[k - 1] + 1;
        length[k] = space_at[k] - start[k];
        if (k > 0) short_numbers &= length[k] <= 8;
    }
    if (!plain || !short_numbers) return false;
    const std::size_t status = last + 1;
    if (status >= size || is_space(w[status])) return false;
    if (status + 1 < size && w[status + 1] != '\n') return false;
    std::uint64_t pnr = 0;
    if (length[0] > 8) pnr = digits_value(w, length[0] - 8) * 100000000;
    pnr += digits_value(w + (length[0] > 8 ? length[0] - 8 : 0), std::min(length[0], 8u));
    p.PNR = static_cast<long long>(pnr);
    const auto field = [&](int k) {
        return static_cast<int>(digits_value(w + start[k], length[k]));
    };
    p.train = booked_from_number<train_id>(field(1));
    p.frto = {booked_from_number<station_id>(field(2)), booked_from_number<station_id>(field(3))};
    p.cmpt = booked_from_number<compartment>(field(4));
    p.seatno = static_cast<int>(digits_value(w + start[5], length[5]));
    p.status = w[status];
    at = first + status + 1;
    return true;
}

}  // namespace railway
