/*
 * Runs a new booking from the search menu to the store's answer. booking_menu yields the train and
 * the two stations, choose_compartment adds the compartment, and newbooking puts them into one
 * request for the store. If either step yields nothing, the user returns to the main menu and no
 * booking is requested.
 */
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

// The compartment, asked until the user takes a free one or agrees to wait; nothing when the
// store cannot say whether it is full.
std::optional<compartment> choose_compartment(desk& d, std::string_view user, train_id train) {
    console& con = d.con;
    for (;;) {
        con.clear();
        write_welcome(con, user);
        con.write("\n\t\t\t CHOOSE COMPARTMENT\t\t\t ");
        con.write("\n\t\t\t 1. 1st AC\t\t\t\t ");
        con.write("\n\t\t\t 2. 2nd AC\t\t\t\t ");
        con.write("\n\t\t\t 3. 1st NON AC\t\t\t\t ");
        con.write("\n\t\t\t 4. 2nd NON AC\t\t\t\t ");
        // Subtracting '0' turns a digit key into its number: '3' becomes 3. Other keys give
        // numbers far from the menu's, such as 49 for 'a', and the conversion decides which of
        // them name a compartment.
        const auto cmpt = compartment_from_code(con.read_key() - '0');
        if (!cmpt) {
            warn(con, invalid_input);
            continue;
        }
        const auto full = d.store.compartment_full(train, *cmpt);
        if (!full) {
            warn(con, outcome_line(op_status::unreachable));
            return std::nullopt;
        }
        // A free compartment and a full one the user agrees to wait for are returned alike, so the
        // caller cannot tell them apart.
        if (!*full) return cmpt;
        con.write(
            "\n\t\t NOTE : PREFERRED COMPARTMENT NOT AVAILABLE.\n\t\t PRESS Y TO RETRY OR ANY "
            "OTHER "
            "TO REMAIN IN WAITLIST. ");
        const int key = con.read_key();
        // Y means choosing another compartment here, not agreeing: it goes round the loop, and any
        // other key accepts the waiting list.
        if (key != 'Y' && key != 'y') return cmpt;
    }
}

}  // namespace

next_screen newbooking(desk& d, const current_user& signed_in) {
    const next_screen back{screen::mainmenu, signed_in};
    const auto c = booking_menu(d.con, signed_in.user);
    if (!c) return back;
    const auto cmpt = choose_compartment(d, signed_in.user, c->train);
    if (!cmpt) return back;
    // The request does not say whether the compartment looked full, so whether the passenger gets
    // a seat is for the store to settle.
    const booking_request r{signed_in.user, c->origin, c->dest, c->train, *cmpt};
    report_outcome(d.con, d.store.book(r).status, "\n\t\tNOTE : SUCCESSFULLY BOOKED.",
                   "\n\t\tWARNING : UNABLE TO SAVE THE BOOKING. NOTHING WAS BOOKED.");
    return back;
}

}  // namespace railway
