#include "accounts/account_screens.hpp"
#include "accounts/credentials.hpp"
#include "shell/screen_text.hpp"
#include "store/user_name.hpp"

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
        const std::string name = read_user_name(con);
        if (!valid_user_name(name)) {
            warn(con, name_rules_warning);
            continue;
        }
        if (d.store.account_exists(name)) {
            warn(con, "\n\t\tWARNING : Username already exists. Retry.");
            continue;
        }
        secret password;
        if (const auto e = read_password(con, password); e != password_entry::done) {
            warn(con, password_warning(e));
            continue;
        }
        if (!confirm_credentials(con)) {
            warn(con, returning_to_menu);
            return {screen::startup, std::nullopt};
        }
        const auto token = make_verifier(password.view(), d.cost);
        password.wipe();
        const create_result made =
            token ? d.store.create_account(name, *token) : create_result::failed;
        if (made == create_result::exists) {
            // Made by someone else since the name was checked; it is never overwritten.
            warn(con, "\n\t\tWARNING : Username already exists. Retry.");
            continue;
        }
        if (made == create_result::failed) {
            con.write("\n\n\t\tUnable to create account. Returning to Homepage");
            return {screen::startup, std::nullopt};
        }
        con.clear();
        con.write("\n\t\t|\t THANK YOU FOR\t     |");
        con.write("\n\t\t|\t  SIGNING UP\t     |");
        con.delay(1);
        return {screen::mainmenu, current_user{name, *token}};
    }
}

}  // namespace railway
