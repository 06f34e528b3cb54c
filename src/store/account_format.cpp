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

account_reader::account_reader(std::string_view text) : text_(text) {
    field_reader in(text_);
    if (const auto token = in.read_token()) token_ = *token;
    pos_ = kept_ = in.position();
}

std::optional<passenger> account_reader::next() {
    if (ended_) return std::nullopt;
    field_reader in(text_.substr(pos_));
    const auto p = read_record(in);
    // The line break in front of the next record; the end of the text ends the file.
    ended_ = !p || !in.read_raw_char();
    if (!p) return std::nullopt;
    kept_ = pos_ + in.position() - (ended_ ? 0 : 1);
    pos_ += in.position();
    return p;
}

account parse_account(std::string_view text) {
    account a;
    account_reader in(text);
    a.token = in.token();
    while (const auto p = in.next()) a.bookings.push_back(*p);
    a.unreadable = std::string(in.rest());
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
