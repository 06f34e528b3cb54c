/*
 * Rebuilds seat counters, waiting lists and the next PNR from three queries on the caller's
 * connection, and fills nothing in until all three have succeeded. The queries agree with one
 * another only if the caller's transaction keeps one snapshot. A train number without an index
 * gives up the whole result, not just its row.
 */
#include "store/pg/pg_text_state.hpp"

namespace railway::pg {

std::optional<text_state> derive_text_state(connection& c) {
    text_state s;
    const rows counts =
        c.exec("SELECT train_no, cmpt, count(*) FROM bookings WHERE status = 'c' GROUP BY 1, 2");
    const rows waiting = c.exec(
        "SELECT train_no, user_name, pnr, cmpt FROM bookings WHERE status = 'w'"
        " ORDER BY train_no, pnr");
    const rows next =
        c.exec("SELECT CASE WHEN is_called THEN last_value + 1 ELSE last_value END FROM pnr_seq");
    if (!counts.ok() || !waiting.ok() || !next.ok() || next.count() != 1) return std::nullopt;
    for (int i = 0; i < counts.count(); ++i) {
        const auto t = train_index(static_cast<int>(counts.integer(i, 0).value_or(0)));
        if (!t) return std::nullopt;
        const auto c = compartment_from_code(static_cast<int>(counts.integer(i, 1).value_or(0)));
        if (!c) return std::nullopt;
        // A compartment without confirmed bookings has no row here and keeps the counter it was
        // created with.
        s.trains[index_of(*t)].seats(*c) = static_cast<int>(counts.integer(i, 2).value_or(0));
    }
    for (int i = 0; i < waiting.count(); ++i) {
        const auto t = train_index(static_cast<int>(waiting.integer(i, 0).value_or(0)));
        if (!t) return std::nullopt;
        s.trains[index_of(*t)].wt.push_back({std::string(waiting.text(i, 1)),
                                             waiting.integer(i, 2).value_or(0),
                                             static_cast<int>(waiting.integer(i, 3).value_or(0))});
    }
    s.next_pnr = next.integer(0, 0).value_or(0);
    return s;
}

}  // namespace railway::pg
