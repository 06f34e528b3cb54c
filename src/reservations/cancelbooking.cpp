#include "reservations/booking.hpp"
#include "reservations/display_booking.hpp"
#include "reservations/number_input.hpp"
#include "reservations/outcome_note.hpp"
#include "reservations/reservation_screens.hpp"
#include "shell/screen_text.hpp"

namespace railway {

namespace {

constexpr std::string_view no_booking = "\n\n\t\t NOTE : NO BOOKING DONE. RETURNING TO MENU.";

// The list of every booking and the number typed; nothing when there is nothing to cancel.
std::optional<int> choose_booking(desk& d, std::string_view user) {
    for (;;) {
        const auto a = d.store.read_account(user);
        d.con.clear();
        d.con.write("\n\t\t|\tCANCEL BOOKING\t   |");
        if (!a) {
            warn(d.con, "\n\n\t\t NOTE : UNABLE TO READ THE BOOKINGS. RETURNING TO MENU.");
            return std::nullopt;
        }
        int i = 0;
        for (const passenger& p : a->bookings) display_booking(d.con, ++i, p);
        if (i == 0) {
            warn(d.con, no_booking);
            return std::nullopt;
        }
        d.con.write("\n\n\t\t ENTER THE BOOKING THAT NEEDS TO BE CANCELLED : ");
        // A line that does not start with a number, a blank one included, is outside the list.
        const auto n = parse_leading_number(d.con.read_line());
        if (n && *n >= 1 && *n <= i) return n;
        warn(d.con, "\n\t\t NOTE : INVALID OPTION. RETRY.");
    }
}

}  // namespace

next_screen cancelbooking(desk& d, const current_user& signed_in) {
    const next_screen back{screen::mainmenu, signed_in};
    const auto n = choose_booking(d, signed_in.user);
    if (!n) return back;
    d.con.write("\n\t\t NOTE : PRESS Y TO CONFIRM. ANY OTHER TO EXIT.");
    const int key = d.con.read_key();
    if (key != 'y' && key != 'Y') return back;
    report_outcome(d.con, cancel(d.store, signed_in.user, *n).outcome,
                   "\n\t\t NOTE : SUCCESSFULLY CANCELLED BOOKING.",
                   "\n\t\t WARNING : UNABLE TO CANCEL THE BOOKING. NOTHING WAS CHANGED.");
    return back;
}

}  // namespace railway
