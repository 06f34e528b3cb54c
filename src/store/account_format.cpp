#include <cstdio>

#include "store/field_reader.hpp"
#include "store/passenger.hpp"

namespace railway {

std::string booking_line(const passenger& p) {
    char line[96];
    const int n = std::snprintf(line, sizeof line, "\n%lld %d %d %d %d %d %c", p.PNR, p.train_no,
                                p.frto[0], p.frto[1], p.cmpt, p.seatno, p.status);
    return std::string(line, static_cast<std::size_t>(n));
}

namespace {

std::optional<passenger> read_record(field_reader& in) {
    passenger p;
    const auto pnr = in.read_int64();
    if (!pnr) return std::nullopt;
    const auto train_no = in.read_int();
    if (!train_no) return std::nullopt;
    const auto from = in.read_int();
    if (!from) return std::nullopt;
    const auto to = in.read_int();
    if (!to) return std::nullopt;
    const auto cmpt = in.read_int();
    if (!cmpt) return std::nullopt;
    const auto seat = in.read_int();
    if (!seat) return std::nullopt;
    const auto status = in.read_char();
    if (!status) return std::nullopt;
    p.PNR = *pnr;
    p.train_no = *train_no;
    p.frto = {*from, *to};
    p.cmpt = *cmpt;
    p.seatno = *seat;
    p.status = *status;
    return p;
}

}  // namespace

account parse_account(std::string_view text) {
    account a;
    field_reader in(text);
    if (const auto token = in.read_token()) a.token = *token;
    std::size_t kept = in.position();
    for (;;) {
        const auto p = read_record(in);
        if (!p) break;
        a.bookings.push_back(*p);
        kept = in.position();
        // The line break in front of the next record; the end of the text ends the file.
        if (!in.read_raw_char()) break;
    }
    a.unreadable = std::string(text.substr(kept));
    return a;
}

std::string format_account(const account& a) {
    std::string text = a.token;
    text.reserve(a.token.size() + a.bookings.size() * 32 + a.unreadable.size());
    for (const passenger& p : a.bookings) text += booking_line(p);
    if (!only_space(a.unreadable)) text += a.unreadable;
    return text;
}

}  // namespace railway
