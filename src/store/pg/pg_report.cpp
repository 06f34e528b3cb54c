// The state a report shows, read from the database in the check's snapshot.
#include "store/pg/pg_store.hpp"

namespace railway {

namespace {

// The train and compartment of a row's first two columns; nothing for values outside the
// railway, which the check has refused before this is read.
struct place {
    train_id train;
    compartment cmpt;
};
std::optional<place> place_of(const pg::rows& r, int row, int train_col, int cmpt_col) {
    const auto train = train_index(static_cast<int>(r.integer(row, train_col).value_or(0)));
    const auto cmpt = compartment_from_code(static_cast<int>(r.integer(row, cmpt_col).value_or(0)));
    if (!train || !cmpt) return std::nullopt;
    return place{*train, *cmpt};
}

}  // namespace

pg::rows pg_store::read_state(railway_snapshot& into) {
    pg::rows seats = conn_.exec("SELECT train_no, cmpt, seat FROM bookings WHERE status = 'c'");
    if (!seats.ok()) return seats;
    for (int i = 0; i < seats.count(); ++i)
        if (const auto at = place_of(seats, i, 0, 1))
            into.held.hold(at->train, at->cmpt, static_cast<int>(seats.integer(i, 2).value_or(0)));
    pg::rows waiting = conn_.exec(
        "SELECT train_no, cmpt, pnr, user_name FROM bookings WHERE status = 'w' ORDER BY pnr");
    if (!waiting.ok()) return waiting;
    for (int i = 0; i < waiting.count(); ++i)
        if (const auto at = place_of(waiting, i, 0, 1))
            into.waiting[index_of(at->train)].push_back(
                {waiting.text(i, 3), waiting.integer(i, 2).value_or(0), at->cmpt});
    return waiting;
}

snapshot_result pg_store::report_snapshot() {
    railway_snapshot state;
    std::vector<std::string> problems = check_snapshot(&state);
    if (!problems.empty()) return {std::nullopt, std::move(problems)};
    return {std::move(state), {}};
}

}  // namespace railway
