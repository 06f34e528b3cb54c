/*
 * Counts the taken, free and waiting places of a class from a snapshot, and answers a report
 * request with either a report or the reasons there is none. Both report forms draw on these
 * counts, so their figures agree.
 */
#include "cli/report.hpp"

namespace railway {

class_load load_of(const railway_snapshot& s, train_id t, compartment c) {
    class_load load;
    load.taken = static_cast<int>(taken_seats(s, t, c).size());
    // Never negative, since taken_seats lists a seat once however many holders it has.
    load.free = compartment_seats - load.taken;
    // An entry without a class equals no compartment, so it counts in none.
    for (const waitlist& w : s.waiting[index_of(t)])
        if (w.cmpt == c) ++load.waiting;
    return load;
}

std::vector<int> taken_seats(const railway_snapshot& s, train_id t, compartment c) {
    std::vector<int> seats;
    for (int seat = 1; seat <= compartment_seats; ++seat)
        if (s.held.holders(t, c, seat) > 0) seats.push_back(seat);
    return seats;
}

early_reply report_reply(reservation_store& store, std::string_view where,
                         const report_request& request) {
    const snapshot_result read = store.report_snapshot();
    if (!read.state) {
        early_reply refused{"", "", 1};
        for (const std::string& p : read.problems) refused.err += p + '\n';
        return refused;
    }
    const railway_snapshot& s = *read.state;
    if (request.train)
        return {request.json ? train_map_json(s, *request.train, where)
                             : train_map_text(s, *request.train, where),
                "", 0};
    return {request.json ? load_table_json(s, where) : load_table_text(s, where), "", 0};
}

}  // namespace railway
