#include <charconv>
#include <climits>
#include <cstdint>

#include "store/field_reader.hpp"
#include "store/number_text.hpp"
#include "store/passenger.hpp"
#include "store/train_state.hpp"
#include "store/user_name.hpp"

namespace railway {

namespace {}  // namespace

std::string format_train_state(const train_state& t) {
    std::string text;
    // Long waiting lists make this file large, and it is written at every booking.
    text.reserve(40 + t.wt.size() * 32);
    for (const int n : t.taken) {
        append_number(text, n);
        text += ' ';
    }
    append_number(text, t.nw());
    text += '\n';
    for (const waitlist& w : t.wt) {
        text += w.p_user;
        text += ' ';
        append_number(text, w.PNR);
        text += '\n';
    }
    return text;
}

namespace {

// Takes "<n><end>" off the front of the text if it is there, as to_chars writes n: no sign or
// leading zero on a number that is not negative. Read rather than written, since a start
// compares a million of them.
bool take_number(std::string_view& text, long long n, char end) {
    if (n < 0) {
        char digits[24];
        char* last = std::to_chars(digits, digits + sizeof digits - 1, n).ptr;
        *last++ = end;
        const std::string_view expected(digits, static_cast<std::size_t>(last - digits));
        if (!text.starts_with(expected)) return false;
        text.remove_prefix(expected.size());
        return true;
    }
    constexpr std::size_t longest = 19;  // digits of the largest long long
    const leading_digits d = read_digits(text.data(), text.data() + text.size(), longest);
    const std::size_t k = d.count;
    if (k == 0 || k == text.size() || text[k] != end) return false;
    if (text[0] == '0' && k > 1) return false;
    if (d.value != static_cast<std::uint64_t>(n)) return false;
    text.remove_prefix(k + 1);
    return true;
}

// Takes "<name> " off the front of the text if it is there.
bool take_name(std::string_view& text, const short_name& name) {
    const char* bytes = name.data();
    std::size_t k = 0;
    for (; k < max_user_name && bytes[k] != '\0'; ++k)
        if (k == text.size() || text[k] != bytes[k]) return false;
    if (k == text.size() || text[k] != ' ') return false;
    text.remove_prefix(k + 1);
    return true;
}

}  // namespace

bool formats_as(std::string_view text, const train_state& t) {
    train_text_match match(t);
    return match.take(text) && match.whole();
}

bool train_text_match::take_lines(std::string_view lines) {
    if (!header_taken_ && !lines.empty()) {
        for (const int n : t_.taken)
            if (!take_number(lines, n, ' ')) return false;
        if (!take_number(lines, t_.nw(), '\n')) return false;
        header_taken_ = true;
    }
    while (!lines.empty()) {
        if (entries_taken_ == t_.wt.size()) return false;
        const waitlist& w = t_.wt[entries_taken_++];
        if (!take_name(lines, w.p_user) || !take_number(lines, w.PNR, '\n')) return false;
    }
    return true;
}

bool train_text_match::take(std::string_view piece) {
    // Longer than any line the format writes (four counters and a count, or a name and a PNR).
    constexpr std::size_t longest_line = 64;
    if (!same_) return false;
    const std::size_t last_break = piece.rfind('\n');
    if (last_break == std::string_view::npos) {
        cut_.append(piece);
        same_ = cut_.size() <= longest_line;
        return same_;
    }
    if (!cut_.empty()) {
        const std::size_t first_break = piece.find('\n');
        cut_.append(piece.substr(0, first_break + 1));
        same_ = take_lines(cut_);
        cut_.clear();
        piece.remove_prefix(first_break + 1);
    }
    const std::size_t whole_lines = piece.rfind('\n') + 1;
    same_ = same_ && take_lines(piece.substr(0, whole_lines));
    cut_.assign(piece.substr(whole_lines));
    same_ = same_ && cut_.size() <= longest_line;
    return same_;
}

bool train_text_match::whole() const {
    return same_ && header_taken_ && entries_taken_ == t_.wt.size() && cut_.empty();
}

std::optional<parsed_train_state> parse_train_state(std::string_view text) {
    field_reader in(text);
    parsed_train_state out;
    train_state& t = out.state;
    for (int& counter : t.taken) {
        const auto n = in.read_int();
        if (!n || *n < 0 || *n > compartment_seats) return std::nullopt;
        counter = *n;
    }
    const auto nw = in.read_int();
    if (!nw) return std::nullopt;
    // A negative count gives an empty waiting list, as the loop below then takes no entry.
    if (*nw < 0) out.damaged = true;
    // The count is trusted only as far as entries are really there.
    for (int k = 0; k < *nw; ++k) {
        const auto user = in.read_token();
        const auto pnr = in.read_int64();
        if (!user || !pnr) {
            out.damaged = true;
            break;
        }
        if (!valid_user_name(*user)) {
            out.damaged = true;
            // Both fields of the bad entry are read already, so the next round begins at the
            // following entry.
            continue;
        }
        t.wt.push_back({std::string(*user), *pnr});
    }
    if (!only_space(in.rest())) out.damaged = true;
    return out;
}

std::string format_pnr(long long pnr) {
    return std::to_string(pnr);
}

std::optional<long long> parse_pnr(std::string_view text) {
    field_reader in(text);
    const auto pnr = in.read_int64();
    if (!pnr || *pnr < first_pnr || !only_space(in.rest())) return std::nullopt;
    return pnr;
}

}  // namespace railway
