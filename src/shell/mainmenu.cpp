/*
 * Draws the menu of the signed-in user and turns one key into the next screen. Choices 1 to 4 hand
 * the user on, so the next screen knows who is signed in. Any other key but 5 gives a warning and
 * the menu is drawn again.
 */
#include "shell/home.hpp"
#include "shell/screen_text.hpp"

namespace railway {

next_screen mainmenu(console& con, const current_user& signed_in) {
    for (;;) {
        con.clear();
        write_welcome(con, signed_in.user);
        con.write("\n\t\t|\t CHOOSE WHAT TO DO\t\t\t |");
        con.write("\n\t\t|\t _______________________________\t |");
        con.write("\n\t\t|\t| 1. Book new tickets\t\t|\t |");
        con.write("\n\t\t|\t| 2. Cancel booked trips\t|\t |");
        con.write("\n\t\t|\t| 3. Check upcoming travels\t|\t |");
        con.write("\n\t\t|\t| 4. Check waitlist\t\t|\t |");
        con.write("\n\t\t|\t| 5. Logout\t\t        |\t |");
        switch (con.read_key()) {
            case '1':
                return {screen::newbooking, signed_in};
            case '2':
                return {screen::cancelbooking, signed_in};
            case '3':
                return {screen::check_upcoming, signed_in};
            case '4':
                return {screen::check_waitlist, signed_in};
            case '5':
                // Logging out consists of handing on no user.
                return {screen::startup, std::nullopt};
            default:
                con.write("\n\n\t\tWARNING : INVALID INPUT. TRY AGAIN.");
                // Without this pause the clear at the top of the loop would wipe the warning at
                // once.
                con.delay(1);
        }
    }
}

}  // namespace railway
