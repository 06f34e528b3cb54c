#include "reservations/booking.hpp"

#include <algorithm>

#include "catalogue/catalogue.hpp"

namespace railway {

std::optional<bool> compartment_full(const data_store& store, int train, int cmpt) {
    const int* taken = store.state.trains[train].seats(cmpt);
    if (!taken) return std::nullopt;
    return *taken >= compartment_seats;
}

booking book(data_store& store, std::string_view user, const choice& c, int cmpt) {
    railway_state& s = store.state;
    train_state& t = s.trains[c.train];
    passenger p;
    if (!t.seats(cmpt)) return {write_outcome::failed, p};
    p.frto = {c.origin, c.dest};
    p.train_no = trains[c.train].train_no;
    p.cmpt = cmpt;
    const bool confirmed = *t.seats(cmpt) < compartment_seats;
    p.status = confirmed ? status_confirmed : status_waiting;
    p.seatno = confirmed ? s.held.lowest_free(c.train, cmpt) : 0;
    // Every seat held although the counter says otherwise: only damaged files do that.
    if (confirmed && p.seatno == 0) p.seatno = *t.seats(cmpt) + 1;

    // The counter goes first, so a PNR is never issued twice; then the account line, the
    // record of the booking; the train's file last, since the next start rebuilds it from
    // the account files if the desk stops before it is written.
    p.PNR = s.cPNR++;
    if (!store.save_pnr()) {
        --s.cPNR;
        return {write_outcome::failed, p};
    }
    auto a = store.read_account(user);
    if (!a) return {write_outcome::failed, p};
    a->bookings.push_back(p);
    if (!store.write_account(user, *a)) return {write_outcome::failed, p};

    if (confirmed) {
        ++*t.seats(cmpt);
        s.held.hold(c.train, cmpt, p.seatno);
    } else {
        t.wt.push_back({std::string(user), p.PNR, cmpt});
    }
    return {store.save_train(c.train) ? write_outcome::done : write_outcome::done_train_unsaved, p};
}

namespace {

// Takes the cancelled booking off its train in memory.
void give_back(railway_state& s, int train, const passenger& p) {
    train_state& t = s.trains[train];
    if (p.status == status_confirmed) {
        if (int* taken = t.seats(p.cmpt); taken && *taken > 0) --*taken;
        s.held.release(train, p.cmpt, p.seatno);
    } else if (p.status == status_waiting) {
        const auto entry = std::find_if(t.wt.begin(), t.wt.end(),
                                        [&](const waitlist& w) { return w.PNR == p.PNR; });
        if (entry != t.wt.end()) t.wt.erase(entry);
    }
}

}  // namespace

cancellation cancel(data_store& store, std::string_view user, int n) {
    auto a = store.read_account(user);
    if (!a || n < 1 || n > static_cast<int>(a->bookings.size())) return {write_outcome::failed, {}};
    const passenger p = a->bookings[n - 1];
    a->bookings.erase(a->bookings.begin() + (n - 1));

    // The order of the writes: the canceller's account first, then the promoted passenger's,
    // then the train's file. Stopped after the first, the seat is free and the waiting
    // passenger still waits; after the second, the seat has passed over. Neither leaves a
    // seat held twice or a booking in two states, and the train's file follows from the
    // account files at the next start.
    if (!store.write_account(user, *a)) return {write_outcome::failed, p};
    const auto train = train_index(p.train_no);
    // A record of no known train changes no train.
    if (!train) return {write_outcome::done, p};
    give_back(store.state, *train, p);
    if (p.status == status_confirmed && store.state.trains[*train].nw() != 0)
        (void)new_waitlist(store, p);
    return {store.save_train(*train) ? write_outcome::done : write_outcome::done_train_unsaved, p};
}

}  // namespace railway
