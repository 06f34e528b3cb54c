/*
 * Shows the banner once, waits for a key, then offers the options until 1, 2 or 3 picks the next
 * screen. The screens returned here carry no user.
 */
#include "shell/home.hpp"

namespace railway {

next_screen startup(console& con, const brand& b) {
    con.clear();
    con.set_colours();
    con.write("\n\t\t\t   WELCOME TO ");
    con.write(b.service_word);
    con.write(" TRAIN RAILWAY SERVICE\n");
    con.write("\n\n\t\tPress any to continue...... ");
    (void)con.read_key();
    // The banner is left outside the loop, so a wrong key redraws only the options.
    for (;;) {
        con.clear();
        con.write("\n\t\t\t CHOOSE YOUR OPTION\t\t\t ");
        con.write("\n\t\t\t 1. Login to Existing Account\t\t");
        con.write("\n\t\t\t 2. Create New Account\t\t");
        con.write(b.exit_line);
        switch (con.read_key()) {
            case '1':
                return {screen::login, std::nullopt};
            case '2':
                return {screen::signup, std::nullopt};
            case '3':
                return {screen::shutdown, std::nullopt};
            default:
                con.write("\n\t\tWarning : INVALID INPUT. TRY AGAIN\n");
                // Holds the warning for a second before the loop clears it.
                con.delay(1);
        }
    }
}

}  // namespace railway
