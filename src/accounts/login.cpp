/*
 * Runs the login screen in a loop until the password matches or the user is sent back to the
 * startup screen. Each pass asks for name and password, fetches the stored token of that name and
 * checks the password against it; a bad entry or a wrong password starts a new pass.
 */
#include "accounts/account_screens.hpp"
#include "accounts/credentials.hpp"
#include "shell/screen_text.hpp"

namespace railway {

namespace {

void draw_login(console& con) {
    con.clear();
    con.write("\n\t\t __________________________");
    con.write("\n\t\t|\t\t\t   |");
    con.write("\n\t\t|\t LOGIN\t    \t   |");
    con.write("\n\t\t|__________________________|");
    con.write("\n\n\t\tUSERNAME : ");
}

}  // namespace

next_screen login(desk& d) {
    console& con = d.con;
    for (;;) {
        draw_login(con);
        // Declared inside the loop, so each retry starts with an empty name and the old password
        // is wiped by its destructor.
        std::string name;
        secret password;
        const entry_outcome e =
            take_credentials(con, d.store, account_wanted::existing, name, password);
        if (e == entry_outcome::retry) continue;
        if (e == entry_outcome::declined) return {screen::startup, std::nullopt};
        const auto verifier = d.store.verifier_of(name);
        if (!verifier) {
            warn(con, verifier.unreachable() ? unreachable_warning
                                             : "\n\n\t\tUnable to Login. Returning to Homepage");
            return {screen::startup, std::nullopt};
        }
        const std::string& token = *verifier;
        // The hash runs inside the pause that every outcome has, so it costs the user nothing.
        const auto pause_end = con.now() + std::chrono::seconds(1);
        const bool matches = verify_password(password.view(), token);
        // Wiped as soon as the check is done, so the plain password is not kept through the pause.
        password.wipe();
        con.pause_until(pause_end);
        if (matches) {
            con.clear();
            con.write("\n\t\t ____________________________");
            con.write("\n\t\t|\t\t\t     |");
            con.write("\n\t\t|\t LOGGING IN\t     |");
            con.write("\n\t\t|____________________________|");
            con.delay(1);
            return {screen::mainmenu, current_user{name, token}};
        }
        warn(con, "\n\t\tWARNING : Wrong password. Retry.");
    }
}

}  // namespace railway
