#include "store/account_format.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "store/booked_numbers.hpp"
#include "store/desk_line_reader.hpp"
#include "store/field_reader.hpp"

namespace railway {

void append_booking_line(std::string& text, const passenger& p) {
    // Room for the longest line: a 64-bit PNR, five ints, their spaces and the status.
    std::array<char, 96> line;
    char* at = line.data();
    char* const end = line.data() + line.size();
    *at++ = '\n';
    at = std::to_chars(at, end, p.PNR).ptr;
    for (const int n : {number_of(p.train), number_of(p.frto[0]), number_of(p.frto[1]),
                        number_of(p.cmpt), p.seatno}) {
        *at++ = ' ';
        at = std::to_chars(at, end, n).ptr;
    }
    *at++ = ' ';
    *at++ = p.status;
    text.append(line.data(), at);
}

std::string booking_line(const passenger& p) {
    std::string line;
    append_booking_line(line, p);
    return line;
}

namespace {

// Any record field_reader can read: white space first, a number that fits, with a plus or a
// minus; any character for the status.
bool read_record(field_reader& in, passenger& p) {
    const auto pnr = in.read_int64();
    const auto train_no = pnr ? in.read_int() : std::nullopt;
    const auto from = train_no ? in.read_int() : std::nullopt;
    const auto to = from ? in.read_int() : std::nullopt;
    const auto cmpt = to ? in.read_int() : std::nullopt;
    const auto seat = cmpt ? in.read_int() : std::nullopt;
    const auto status = seat ? in.read_char() : std::nullopt;
    if (!status) return false;
    p = {*pnr,
         booked_from_number<train_id>(*train_no),
         booked_from_number<compartment>(*cmpt),
         {booked_from_number<station_id>(*from), booked_from_number<station_id>(*to)},
         *status,
         *seat};
    return true;
}

// The record as the desk writes it: unsigned numbers of at most digits digits, one space
// after each, then the status. Whatever else the text holds is left to read_record, which
// reads this form to the same values.
template <int digits, typename number>
bool plain_number(const char*& at, const char* end, number& out) {
    const leading_digits d = read_digits(at, end, digits);
    const char* p = at + d.count;
    if (d.count == 0 || p == end || *p != ' ') return false;
    out = static_cast<number>(d.value);
    at = p + 1;
    return true;
}

bool read_plain_record(const char*& at, const char* end, passenger& p) {
    const char* q = at;
    while (q < end && is_space(*q)) ++q;
    // Nine digits always fit an int, eighteen a long long.
    std::array<int, 4> named{};  // train, origin, destination, compartment
    if (!plain_number<18>(q, end, p.PNR)) return false;
    for (int& n : named)
        if (!plain_number<9>(q, end, n)) return false;
    if (!plain_number<9>(q, end, p.seatno)) return false;
    p.train = booked_from_number<train_id>(named[0]);
    p.frto = {booked_from_number<station_id>(named[1]), booked_from_number<station_id>(named[2])};
    p.cmpt = booked_from_number<compartment>(named[3]);
    if (q == end || is_space(*q)) return false;
    p.status = *q++;
    at = q;
    return true;
}

// Where the token that starts at from ends: the first white space, or the end. Eight bytes
// at a time up to the first byte that could be white space (0x20 or below), since every
// account opens with a verifier of about a hundred bytes.
std::size_t token_end(std::string_view text, std::size_t from) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    std::size_t at = from;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        // A byte of 0x20 or below makes its high bit show; bytes of 0x80 and above are masked.
        if (((word - 0x21 * ones) & ~word & highs) != 0) break;
    }
    while (at < text.size() && !is_space(text[at])) ++at;
    return at;
}

}  // namespace

account_reader::account_reader(std::string_view text) : text_(text) {
    std::size_t start = 0;
    while (start < text_.size() && is_space(text_[start])) ++start;
    const std::size_t end = token_end(text_, start);
    token_ = text_.substr(start, end - start);
    pos_ = line_start_ = after_booking_ = end;
}

// A line is read as a booking when it holds the seven fields and nothing more but white space;
// a record never runs on into the next line, so a line that cannot be read hides none after it.
std::optional<account_line> account_reader::next_line() {
    const char* const text = text_.data();
    const char* const end = text + text_.size();
    const char* const start = text + pos_;
    const char* first = start;
    while (first < end && is_space(*first)) ++first;
    account_line line;
    if (first == end) {
        // The line break alone that a stop after the first byte of an append leaves.
        if (pos_ == text_.size() || !torn_line(text_.substr(pos_))) {
            pos_ = text_.size();
            return std::nullopt;
        }
        line_start_ = pos_;
        line.kept = text_.substr(pos_);
        line.torn = true;
        pos_ = text_.size();
        return line;
    }
    line_start_ = pos_;
    // The desk's own form on the short paths; anything else as field_reader reads it.
    const char* at = first;
    if (read_desk_line(at, end, line.booking) ||
        (read_plain_record(at, end, line.booking) && (at == end || *at == '\n'))) {
        pos_ = after_booking_ = static_cast<std::size_t>(at - text);
        return line;
    }
    const void* found = std::memchr(first, '\n', static_cast<std::size_t>(end - first));
    const char* line_end = found ? static_cast<const char*>(found) : end;
    const std::string_view fields(first, static_cast<std::size_t>(line_end - first));
    field_reader in(fields);
    pos_ = static_cast<std::size_t>(line_end - text);
    if (read_record(in, line.booking) && only_space(in.rest())) {
        after_booking_ = static_cast<std::size_t>(first - text) + in.position();
        return line;
    }
    // Kept from the line break in front of it, which the white space before it holds.
    const char* from = first;
    while (from > start && from[-1] != '\n') --from;
    if (from > start) --from;
    line.kept = std::string_view(from, static_cast<std::size_t>(line_end - from));
    line.torn = line_end == end && torn_line(text_.substr(line_start_));
    return line;
}

std::optional<passenger> account_reader::next() {
    while (const auto line = next_line())
        if (line->kept.empty()) return line->booking;
    return std::nullopt;
}

account parse_account(std::string_view text) {
    account a;
    account_reader in(text);
    a.token = in.token();
    while (const auto line = in.next_line()) {
        if (line->kept.empty())
            a.bookings.push_back(line->booking);
        else if (!only_space(line->kept))
            a.unreadable.push_back({a.bookings.size(), std::string(line->kept)});
    }
    return a;
}

bool torn_line(std::string_view rest) {
    if (!rest.starts_with('\n')) return false;
    constexpr int numbers_before_status = 6;
    int numbers = 0;
    bool in_number = false;
    for (const char c : rest.substr(1)) {
        if (c >= '0' && c <= '9') {
            numbers += in_number ? 0 : 1;
            in_number = true;
        } else if (c == ' ' && in_number) {
            in_number = false;
        } else {
            return false;
        }
    }
    return numbers <= numbers_before_status;
}

namespace {

// Characters of the number in decimal, its minus sign included.
std::size_t decimal_size(long long n) {
    std::size_t size = n < 0 ? 2 : 1;
    for (; n <= -10 || n >= 10; n /= 10) ++size;
    return size;
}

}  // namespace

std::size_t largest_size(const account& a) {
    std::size_t size = a.token.size();
    for (const kept_line& k : a.unreadable) size += k.text.size();
    // The line break, six numbers with a space after each, and the status.
    for (const passenger& p : a.bookings)
        size += 1 + decimal_size(p.PNR) + decimal_size(number_of(p.train)) +
                decimal_size(number_of(p.frto[0])) + decimal_size(number_of(p.frto[1])) +
                decimal_size(number_of(p.cmpt)) + decimal_size(p.seatno) + 6 + 1 +
                (p.status == status_waiting ? 1 : 0);
    return size;
}

void erase_booking(account& a, std::size_t i) {
    a.bookings.erase(a.bookings.begin() + static_cast<std::ptrdiff_t>(i));
    for (kept_line& k : a.unreadable)
        if (k.after > i) --k.after;
}

std::string format_account(const account& a) {
    std::string text = a.token;
    std::size_t kept_size = 0;
    for (const kept_line& k : a.unreadable) kept_size += k.text.size();
    text.reserve(a.token.size() + a.bookings.size() * 32 + kept_size);
    auto kept = a.unreadable.begin();
    for (std::size_t i = 0; i <= a.bookings.size(); ++i) {
        for (; kept != a.unreadable.end() && kept->after <= i; ++kept) text += kept->text;
        if (i < a.bookings.size()) append_booking_line(text, a.bookings[i]);
    }
    for (; kept != a.unreadable.end(); ++kept) text += kept->text;
    return text;
}

}  // namespace railway
