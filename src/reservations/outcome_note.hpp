#pragma once
// How a booking or a cancellation tells the user how it went, before the pause.
#include <string_view>

#include "shell/console.hpp"
#include "shell/screen_text.hpp"
#include "store/reservation_store.hpp"

namespace railway {

// The line of an outcome that is not plain success or plain failure, or nothing; an unknown
// outcome has the operation's own line.
[[nodiscard]] inline std::string_view outcome_line(op_status s) {
    switch (s) {
        case op_status::done_promotion_pending:
            return "\n\t\tNOTE : THE WAITING PASSENGER GETS THE FREED SEAT AT THE NEXT START.";
        case op_status::no_pnr_left:
            return "\n\t\tWARNING : NO PNR LEFT TO ISSUE. NOTHING WAS BOOKED.";
        case op_status::account_full:
            return "\n\t\tWARNING : THIS ACCOUNT HOLDS AS MANY BOOKINGS AS IT CAN. NOTHING WAS "
                   "BOOKED.";
        case op_status::unsure:
            return "\n\t\tWARNING : THE DISK FAILED AND THE FILE COULD NOT BE PUT BACK. THIS MAY "
                   "HAVE BEEN DONE: SEE UPCOMING TRAVELS.";
        case op_status::unreachable:
            return unreachable_warning;
        case op_status::timed_out:
            return "\n\t\tWARNING : THE DATABASE IS BUSY. NOTHING WAS CHANGED.";
        case op_status::unknown:
        case op_status::full:
        case op_status::done:
        case op_status::failed:
            break;
    }
    return {};
}

// The lines an operation shows for how it went.
struct outcome_texts {
    std::string_view done;
    std::string_view failed;
    std::string_view maybe;
};

inline void report_outcome(console& con, op_status s, const outcome_texts& says) {
    if (succeeded(s))
        con.write(says.done);
    else if (s == op_status::failed)
        con.write(says.failed);
    else if (s == op_status::unknown)
        con.write(says.maybe);
    con.write(outcome_line(s));
    con.delay(1);
}

}  // namespace railway
