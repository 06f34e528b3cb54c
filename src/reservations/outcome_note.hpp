#pragma once
// How a booking or a cancellation tells the user how it went, before the pause.
#include <string_view>

#include "reservations/booking.hpp"
#include "shell/console.hpp"

namespace railway {

inline void report_outcome(console& con, write_outcome outcome, std::string_view done,
                           std::string_view failed) {
    if (outcome == write_outcome::failed) {
        con.write(failed);
    } else {
        con.write(done);
        if (outcome == write_outcome::done_train_unsaved)
            con.write("\n\t\tNOTE : TRAIN STATE NOT SAVED; IT IS REBUILT AT THE NEXT START.");
    }
    con.delay(1);
}

}  // namespace railway
