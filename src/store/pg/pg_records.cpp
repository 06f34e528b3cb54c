#include "store/pg/pg_records.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "store/pg/booking_row.hpp"
#include "store/pg/catalogue_sql.hpp"
#include "store/rule_book.hpp"

namespace railway::pg {

namespace {

// Both in the database's order of names, which its indexes keep, so that each account's
// bookings follow on from the last; put in byte order afterwards.
constexpr std::string_view accounts_in_order = "SELECT name, verifier FROM accounts ORDER BY name";
constexpr std::string_view bookings_in_order =
    "SELECT user_name, pnr, train_no, origin, destination, cmpt, seat, status FROM bookings"
    " ORDER BY user_name, pnr";

records_result unreadable(const rows& r) {
    return {std::nullopt, "the database could not be read: " + r.message()};
}

}  // namespace

records_result read_records(connection& c) {
    const rows accounts = c.exec(accounts_in_order);
    if (!accounts.ok()) return unreadable(accounts);
    const rows bookings = c.exec(bookings_in_order);
    if (!bookings.ok()) return unreadable(bookings);
    const rows next = c.exec(with_catalogue("SELECT {next_pnr}"));
    if (!next.ok()) return unreadable(next);
    railway_records out;
    out.next_pnr = next.integer(0, 0).value_or(first_pnr);
    out.accounts.reserve(static_cast<std::size_t>(accounts.count()));
    int b = 0;
    for (int i = 0; i < accounts.count(); ++i) {
        account_record a{std::string(accounts.text(i, 0)), std::string(accounts.text(i, 1)), {}};
        // Both lists are in name order, so each account's bookings follow on from the last.
        for (; b < bookings.count() && bookings.text(b, 0) == a.user; ++b)
            a.bookings.push_back(booking_at(bookings, b, 1));
        out.accounts.push_back(std::move(a));
    }
    // As the text store lists its accounts, whatever the database's collation.
    std::sort(out.accounts.begin(), out.accounts.end(),
              [](const account_record& x, const account_record& y) { return x.user < y.user; });
    return {std::move(out), {}};
}

namespace {

// COPY's text format: a field with its backslashes and line and field breaks escaped.
void put_text(std::string& out, std::string_view field) {
    for (const char ch : field) {
        switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += ch;
        }
    }
}

void put_number(std::string& out, long long n) {
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), n).ptr;
    out.append(digits.data(), end);
}

void put_booking(std::string& out, std::string_view user, const passenger& p) {
    put_number(out, p.PNR);
    out += '\t';
    put_text(out, user);
    for (const int n : {p.train_no, p.frto[0], p.frto[1], p.cmpt, p.seatno}) {
        out += '\t';
        put_number(out, n);
    }
    out += '\t';
    put_text(out, std::string_view(&p.status, 1));
    out += '\n';
}

// About this much is sent at a time.
constexpr std::size_t chunk_size = 1 << 20;

copy_result refused(std::string why) {
    return {false, std::move(why)};
}

// The sequence is not rolled back with a refused copy, so it is set last, once all else
// holds. A counter that says every PNR has been issued leaves the sequence at its end.
rows set_counter(connection& c, long long next_pnr) {
    const bool spent = next_pnr == pnr_exhausted;
    const std::string counter = std::to_string(spent ? pnr_exhausted - 1 : next_pnr);
    return c.exec("SELECT setval('pnr_seq', $1, $2)",
                  std::array<std::string_view, 2>{counter, spent ? "t" : "f"});
}

}  // namespace

copy_result insert_records(connection& c, const railway_records& records,
                           const copy_progress& progress) {
    const auto& all = records.accounts;
    std::size_t next = 0;
    const rows accounts =
        c.copy_in("COPY accounts (name, verifier) FROM STDIN", [&](std::string& chunk) {
            for (; next < all.size() && chunk.size() < chunk_size; ++next) {
                put_text(chunk, all[next].user);
                chunk += '\t';
                put_text(chunk, all[next].verifier);
                chunk += '\n';
            }
            return next < all.size();
        });
    if (!accounts.ok()) return refused("the accounts: " + accounts.message());
    next = 0;
    const int total = static_cast<int>(all.size());
    const rows bookings = c.copy_in(
        "COPY bookings (pnr, user_name, train_no, origin, destination, cmpt, seat, status)"
        " FROM STDIN",
        [&](std::string& chunk) {
            for (; next < all.size() && chunk.size() < chunk_size; ++next) {
                for (const passenger& p : all[next].bookings) put_booking(chunk, all[next].user, p);
                if (progress) progress(static_cast<int>(next) + 1, total);
            }
            return next < all.size();
        });
    if (!bookings.ok()) return refused("the bookings: " + bookings.message());
    // One grouped query for the two rules a copy of checked records could still break: the first
    // compartment with a free seat while someone waits for it, and the highest PNR in use.
    const rows kept = c.exec(with_catalogue(
        "SELECT f.train_no, f.cmpt, m.highest FROM (SELECT max(pnr) AS highest FROM bookings) m"
        " LEFT JOIN LATERAL (SELECT train_no, cmpt FROM bookings GROUP BY train_no, cmpt"
        " HAVING bool_or(status = 'w') AND count(*) FILTER (WHERE status = 'c') < {seats}"
        " ORDER BY 1, 2 LIMIT 1) f ON true"));
    if (!kept.ok() || kept.count() != 1) return refused("the bookings: " + kept.message());
    if (const auto train_no = kept.integer(0, 0))
        return refused(rules::free_seat_while_waiting(
            static_cast<int>(*train_no), static_cast<int>(kept.integer(0, 1).value_or(0))));
    if (const auto highest = kept.integer(0, 2);
        highest && !rules::pnr_below_counter(*highest, records.next_pnr))
        return refused(rules::pnr_not_below_counter(*highest, records.next_pnr));
    if (const rows s = set_counter(c, records.next_pnr); !s.ok())
        return refused("the PNR counter: " + s.message());
    return {true, {}};
}

}  // namespace railway::pg
