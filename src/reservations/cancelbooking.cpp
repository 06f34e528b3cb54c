/*
 * Lets a signed-in user pick a booking by its number and cancels it once a key confirms the
 * choice. choose_booking asks until it has a valid number or finds nothing to choose from;
 * cancelbooking then passes the PNR to the store and reports the outcome. Every path leads back to
 * the main menu.
 */
#include "reservations/display_booking.hpp"
#include "reservations/number_input.hpp"
#include "reservations/outcome_note.hpp"
#include "reservations/reservation_screens.hpp"
#include "shell/screen_text.hpp"

namespace railway {

namespace {

constexpr std::string_view no_booking = "\n\n\t\t NOTE : NO BOOKING DONE. RETURNING TO MENU.";

// The booking chosen from the list of every booking; nothing when there is nothing to cancel.
std::optional<passenger> choose_booking(desk& d, std::string_view user) {
    for (;;) {
        // Read again on each turn, so the numbers on the screen match the list that the answer
        // picks from.
        const auto bookings = d.store.bookings_of(user);
        d.con.clear();
        d.con.write("\n\t\t|\tCANCEL BOOKING\t   |");
        if (!bookings) {
            warn(d.con, bookings.unreachable()
                            ? unreachable_warning
                            : "\n\n\t\t NOTE : UNABLE TO READ THE BOOKINGS. RETURNING TO MENU.");
            return std::nullopt;
        }
        int i = 0;
        for (const passenger& p : *bookings) display_booking(d.con, ++i, p);
        if (i == 0) {
            warn(d.con, no_booking);
            return std::nullopt;
        }
        d.con.write("\n\n\t\t ENTER THE BOOKING THAT NEEDS TO BE CANCELLED : ");
        // A line that does not start with a number, a blank one included, is outside the list.
        const auto n = parse_leading_number(d.con.read_line());
        // The displayed numbers start at 1 and the list at 0: of three bookings, 3 picks element
        // 2, while 0 and 4 ask again.
        if (n && *n >= 1 && *n <= i) return (*bookings)[static_cast<std::size_t>(*n - 1)];
        warn(d.con, "\n\t\t NOTE : INVALID OPTION. RETRY.");
    }
}

}  // namespace

next_screen cancelbooking(desk& d, const current_user& signed_in) {
    const next_screen back{screen::mainmenu, signed_in};
    const auto chosen = choose_booking(d, signed_in.user);
    if (!chosen) return back;
    d.con.write("\n\t\t NOTE : PRESS Y TO CONFIRM. ANY OTHER TO EXIT.");
    const int key = d.con.read_key();
    if (key != 'y' && key != 'Y') return back;
    // The PNR names the booking itself; its place in the list could have shifted while the user
    // was deciding.
    report_outcome(d.con, d.store.cancel(signed_in.user, chosen->PNR).status,
                   "\n\t\t NOTE : SUCCESSFULLY CANCELLED BOOKING.",
                   "\n\t\t WARNING : UNABLE TO CANCEL THE BOOKING. NOTHING WAS CHANGED.");
    return back;
}

}  // namespace railway
