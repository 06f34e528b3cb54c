#include <algorithm>

#include "catalogue/catalogue.hpp"
#include "reservations/booking.hpp"
#include "store/user_name.hpp"

namespace railway {

namespace {

// The waiting booking of the entry for compartment cmpt, if the entry's file still holds it.
passenger* waiting_booking_of(account& a, const waitlist& entry, int cmpt) {
    const auto it = std::find_if(a.bookings.begin(), a.bookings.end(), [&](const passenger& q) {
        return q.PNR == entry.PNR && q.cmpt == cmpt && q.status == status_waiting;
    });
    return it == a.bookings.end() ? nullptr : &*it;
}

}  // namespace

bool new_waitlist(data_store& store, const passenger& p) {
    const auto index = train_index(p.train_no);
    if (!index) return false;
    train_state& t = store.state.trains[*index];
    for (auto entry = t.wt.begin(); entry != t.wt.end(); ++entry) {
        // Entries whose file is gone, whose booking is gone, or that wait for another
        // compartment are passed over and keep their places.
        if (entry->cmpt != 0 && entry->cmpt != p.cmpt) continue;
        if (!valid_user_name(entry->p_user)) continue;
        auto a = store.read_account(entry->p_user);
        if (!a) continue;
        passenger* q = waiting_booking_of(*a, *entry, p.cmpt);
        if (!q) continue;
        q->status = status_confirmed;
        q->seatno = p.seatno;
        if (!store.write_account(entry->p_user, *a)) return false;
        t.wt.erase(entry);
        if (int* taken = t.seats(p.cmpt)) ++*taken;
        store.state.held.hold(*index, p.cmpt, p.seatno);
        return true;
    }
    return false;
}

bool offer_seat(data_store& store, int train, int cmpt) {
    passenger freed;
    freed.train_no = trains[train].train_no;
    freed.cmpt = cmpt;
    freed.seatno = store.state.held.lowest_free(train, cmpt);
    if (freed.seatno == 0 || !new_waitlist(store, freed)) return false;
    return store.save_train(train);
}

}  // namespace railway
