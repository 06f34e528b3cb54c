/*
 * Shows a signed-in user's bookings, either all of them or just those on a waiting list. Both
 * screens hand view a heading, a message for an empty result and a filter; view reads the bookings
 * from the store, displays the ones that pass and returns to the main menu with the same user,
 * also when the read fails.
 */
#include "reservations/display_booking.hpp"
#include "reservations/reservation_screens.hpp"
#include "shell/screen_text.hpp"

namespace railway {

namespace {

// Lists the bookings that pass the filter, numbered from 1; the main menu follows.
template <typename Filter>
next_screen view(desk& d, const current_user& signed_in, std::string_view header,
                 std::string_view none, Filter keep) {
    const auto bookings = d.store.bookings_of(signed_in.user);
    d.con.clear();
    d.con.write(header);
    if (!bookings) {
        warn(d.con, bookings.unreachable()
                        ? unreachable_warning
                        : "\n\n\t\t NOTE : UNABLE TO READ THE BOOKINGS. RETURNING TO MENU.");
        return {screen::mainmenu, signed_in};
    }
    // Rises only for a booking that passes the filter, so the numbers have no gaps, and 0 after
    // the loop means none passed, even if the user has others.
    int i = 0;
    for (const passenger& p : *bookings)
        if (keep(p)) display_booking(d.con, ++i, p);
    if (i == 0) {
        warn(d.con, none);
    } else {
        d.con.write("\n\n\t\t NOTE : PRESS ANY KEY TO RETURN.");
        (void)d.con.read_key();
    }
    return {screen::mainmenu, signed_in};
}

}  // namespace

next_screen check_upcoming(desk& d, const current_user& signed_in) {
    return view(d, signed_in, "\n\t\t|   UPCOMING TRAVELS\t   |",
                "\n\n\t\t NOTE : NO BOOKING DONE. RETURNING TO MENU.",
                [](const passenger&) { return true; });
}

next_screen check_waitlist(desk& d, const current_user& signed_in) {
    return view(d, signed_in, "\n\t\t|\tWAITING LIST\t   |",
                "\n\n\t\t NOTE : NO BOOKING IN WAITING LIST. RETURNING TO MENU.",
                [](const passenger& p) { return p.status == status_waiting; });
}

}  // namespace railway
