/*
 * Turns a train's state and the PNR counter into the text of their files, and back again. Writing
 * gives one exact form, by which start-up tells whether a file needs rewriting; reading goes field
 * by field through a field_reader. A text beyond use gives no value, while a train file that can
 * be taken in part gives a state marked damaged.
 */
#include <charconv>
#include <climits>

#include "store/field_reader.hpp"
#include "store/passenger.hpp"
#include "store/train_state.hpp"
#include "store/user_name.hpp"

namespace railway {

namespace {

void append_number(std::string& text, long long n) {
    // The longest 64-bit number, a minus sign and 19 digits, fits in 20 characters, so the
    // conversion cannot run out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    text.append(digits, end);
}

}  // namespace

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
