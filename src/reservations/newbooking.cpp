#include "reservations/outcome_note.hpp"
#include "reservations/reservation_screens.hpp"
#include "reservations/search.hpp"
#include "shell/screen_text.hpp"

namespace railway {

namespace {

constexpr std::string_view invalid_input = "\n\n\t\tWARNING : INVALID INPUT. TRY AGAIN.";

// The booking menu, until a search gives a train or the user goes back.
std::optional<choice> booking_menu(console& con, std::string_view user) {
    for (;;) {
        con.clear();
        write_welcome(con, user);
        con.write("\n\t\t\t NEW BOOKING\t\t\t\t ");
        con.write("\n\t\t\t _______________________________\t ");
        con.write("\n\t\t\t1. Search by stations\t\t\t ");
        con.write("\n\t\t\t2. Search by trains\t\t\t ");
        con.write("\n\t\t\t3. Back to Menu\t\t\t ");
        switch (con.read_key()) {
            case '1':
                // A search the user leaves gives nothing as well, so it ends this menu and
                // newbooking returns to the main menu; a wrong key here is what brings the menu
                // back.
                return search(con, search_mode::by_stations);
            case '2':
                return search(con, search_mode::by_trains);
            case '3':
                return std::nullopt;
            default:
                warn(con, invalid_input);
        }
    }
}

// The compartment, asked until the user presses one of its keys.
compartment choose_compartment(console& con, std::string_view user) {
    for (;;) {
        con.clear();
        write_welcome(con, user);
        con.write("\n\t\t\t CHOOSE COMPARTMENT\t\t\t ");
        con.write("\n\t\t\t 1. 1st AC\t\t\t\t ");
        con.write("\n\t\t\t 2. 2nd AC\t\t\t\t ");
        con.write("\n\t\t\t 3. 1st NON AC\t\t\t\t ");
        con.write("\n\t\t\t 4. 2nd NON AC\t\t\t\t ");
        if (const auto cmpt = compartment_from_code(con.read_key() - '0')) return *cmpt;
        warn(con, invalid_input);
    }
}

// A seat in the compartment the user picks, or the waiting list if they agree to it. The store
// decides whether the compartment is full as it books, so a booking that finds the last seat
// taken by another desk asks the user as a compartment full from the start does.
booking_result book_seat(desk& d, std::string_view user, const choice& c) {
    for (;;) {
        booking_request r{user, c.origin, c.dest, c.train, choose_compartment(d.con, user), false};
        const booking_result b = d.store.book(r);
        if (b.status != op_status::full) return b;
        d.con.write(
            "\n\t\t NOTE : PREFERRED COMPARTMENT NOT AVAILABLE.\n\t\t PRESS Y TO RETRY OR ANY "
            "OTHER "
            "TO REMAIN IN WAITLIST. ");
        const int key = d.con.read_key();
        if (key == 'Y' || key == 'y') continue;
        r.may_wait = true;
        return d.store.book(r);
    }
}

}  // namespace

next_screen newbooking(desk& d, const current_user& signed_in) {
    const next_screen back{screen::mainmenu, signed_in};
    const auto c = booking_menu(d.con, signed_in.user);
    if (!c) return back;
    report_outcome(d.con, book_seat(d, signed_in.user, *c).status,
                   {"\n\t\tNOTE : SUCCESSFULLY BOOKED.",
                    "\n\t\tWARNING : UNABLE TO SAVE THE BOOKING. NOTHING WAS BOOKED.",
                    "\n\t\tWARNING : THE CONNECTION WAS LOST. THE BOOKING MAY HAVE BEEN MADE: "
                    "SEE UPCOMING TRAVELS."});
    return back;
}

}  // namespace railway
