/*
 * Runs the sign-up screen until an account is made or the user goes back to the startup screen.
 * Each pass takes a name and password, turns the password into a verifier token and hands the
 * store that token, not the password. A name that is already taken starts a new pass; a new user
 * goes straight to the main menu without logging in.
 */
#include "accounts/account_screens.hpp"
#include "accounts/credentials.hpp"
#include "shell/screen_text.hpp"

namespace railway {

namespace {

void draw_signup(console& con) {
    con.clear();
    con.write("\n\t\t __________________________");
    con.write("\n\t\t|\t\t\t   |");
    con.write("\n\t\t|\t SIGN UP\t   |");
    con.write("\n\t\t|__________________________|");
    con.write(
        "\n\n\t\tNOTE : Username should consist of 6-16 characters\n\t\t [Only numbers and "
        "alphabets without space]");
    con.write("\n\n\t\tUSERNAME : ");
}

}  // namespace

next_screen signup(desk& d) {
    console& con = d.con;
    for (;;) {
        draw_signup(con);
        std::string name;
        secret password;
        const entry_outcome e =
            take_credentials(con, d.store, account_wanted::new_name, name, password);
        if (e == entry_outcome::retry) continue;
        if (e == entry_outcome::declined) return {screen::startup, std::nullopt};
        const auto token = make_verifier(password.view(), d.cost);
        password.wipe();
        // Without a token the store is not called, and the case joins the failed ones below.
        const create_result made =
            token ? d.store.create_account(name, *token) : create_result::failed;
        if (made == create_result::exists) {
            // Made by someone else since the name was checked; it is never overwritten.
            warn(con, already_exists);
            continue;
        }
        if (made == create_result::failed || made == create_result::unknown) {
            warn(con, made == create_result::failed
                          ? "\n\n\t\tUnable to create account. Returning to Homepage"
                          : "\n\n\t\tConnection lost: the account may have been created. Try to"
                            " log in. Returning to Homepage");
            return {screen::startup, std::nullopt};
        }
        con.clear();
        con.write("\n\t\t|\t THANK YOU FOR\t     |");
        con.write("\n\t\t|\t  SIGNING UP\t     |");
        con.delay(1);
        // The token is present here, since a missing one became failed and returned above.
        return {screen::mainmenu, current_user{name, *token}};
    }
}

}  // namespace railway
