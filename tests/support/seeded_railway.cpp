/*
 * Fills one compartment through the store and puts two users on its waiting list, then frees a
 * seat; a second function breaks that state from outside the store. The order of bookings matters:
 * alice1 must take all the seats before bobby22 and carol33 book, and bobby22 must come before
 * carol33 to be first in line.
 */
#include "support/seeded_railway.hpp"

#include <string>

#include "store/data_dir_layout.hpp"
#include "support/listed_booking.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {

namespace {

// A booking that only joins the waiting list must come back as done too, since bobby22 and carol33
// also book through here.
passenger booked(reservation_store& store, std::string_view user, compartment c) {
    const booking_result r = store.book({user, station_id{9}, station_id{2}, seeded_train, c});
    if (r.status != op_status::done)
        throw std::runtime_error("seeding: a booking of " + std::string(user) + " failed");
    return r.p;
}

}  // namespace

seeded_railway seed_railway(reservation_store& store) {
    for (const char* user : {"alice1", "bobby22", "carol33", "dora44"})
        if (store.create_account(user, "$tok") != create_result::created)
            throw std::runtime_error(std::string("seeding: no account ") + user);
    (void)booked(store, "dora44", compartment::ac1);
    (void)booked(store, "dora44", compartment::ac1);
    // The store chooses the seats, so the booking is found by the seat number it returns, not by
    // k.
    long long seat7 = 0;
    for (int k = 0; k < compartment_seats; ++k) {
        const passenger p = booked(store, "alice1", compartment::nonac1);
        if (p.seatno == 7) seat7 = p.PNR;
    }
    seeded_railway seeded;
    seeded.bobby_pnr = booked(store, "bobby22", compartment::nonac1).PNR;
    seeded.carol_pnr = booked(store, "carol33", compartment::nonac1).PNR;
    if (store.cancel("alice1", listed(store, "alice1", seat7)).status != op_status::done)
        throw std::runtime_error("seeding: the cancellation of seat 7 failed");
    return seeded;
}

void free_a_seat_while_carol_waits(any_store& s, const seeded_railway& seeded) {
    if (s.kind() == store_kind::database) {
        s.database()->sql("DELETE FROM bookings WHERE user_name = 'bobby22'");
        return;
    }
    // The train's file agrees with what the account files then say.
    const data_dir_layout layout(data_dir_in(s.working_dir()));
    // Rewritten with the verifier alone, the account keeps no booking, while carol33 stays in the
    // train's file with her PNR.
    write_text(layout.account_path("bobby22"), "$tok");
    write_text(layout.train_path(3),
               "2 0 59 0 1\ncarol33 " + std::to_string(seeded.carol_pnr) + "\n");
}

}  // namespace railway::testing
