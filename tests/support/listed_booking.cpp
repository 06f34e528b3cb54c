/*
 * Scans the user's bookings for the PNR; a failed listing and a missing match take the same
 * fallback.
 */
#include "support/listed_booking.hpp"

namespace railway::testing {

passenger listed(reservation_store& store, std::string_view user, long long pnr) {
    if (const auto bookings = store.bookings_of(user))
        for (const passenger& p : *bookings)
            if (p.PNR == pnr) return p;
    passenger p;
    p.PNR = pnr;
    return p;
}

}  // namespace railway::testing
