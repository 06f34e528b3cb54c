/*
 * Each operation goes to the inner store first and is noted in told_ only from its result, so the
 * notes follow what was answered, not what was asked. Results and exceptions pass on unchanged.
 */
#include "support/recording_store.hpp"

namespace railway::testing {

create_result recording_store::create_account(std::string_view user, std::string_view verifier) {
    const create_result r = inner().create_account(user, verifier);
    if (r == create_result::created) told_.signed_up(user);
    return r;
}

booking_result recording_store::book(const booking_request& r) {
    const booking_result b = inner().book(r);
    if (succeeded(b.status)) told_.booked(r.user, b.p);
    return b;
}

cancel_result recording_store::cancel(std::string_view user, const passenger& listed) {
    cancel_result c;
    try {
        c = inner().cancel(user, listed);
    } catch (...) {
        // Stopped on the way: the user was told nothing either way.
        told_.in_doubt(listed.PNR);
        throw;
    }
    // A cancellation with any other status was plainly refused, so it adds no note.
    if (succeeded(c.status))
        told_.cancelled(user, listed.PNR);
    else if (c.status == op_status::unknown || c.status == op_status::unsure)
        told_.in_doubt(listed.PNR);
    return c;
}

}  // namespace railway::testing
