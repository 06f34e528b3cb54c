#include "accounts/account_screens.hpp"
#include "accounts/credentials.hpp"
#include "shell/screen_text.hpp"
#include "store/field_reader.hpp"
#include "store/file_ops.hpp"
#include "store/user_name.hpp"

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
        const std::string name = read_user_name(con);
        if (!valid_user_name(name)) {
            warn(con, name_rules_warning);
            continue;
        }
        if (!d.store.account_exists(name)) {
            warn(con, "\n\t\tWARNING : Username does not exists. Retry.");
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
        const auto text = read_file(d.store.files(), d.store.account_path(name));
        if (!text) {
            con.write("\n\n\t\tUnable to Login. Returning to Homepage");
            return {screen::startup, std::nullopt};
        }
        const std::string token(field_reader(*text).read_token().value_or(""));
        // The hash runs inside the pause that every outcome has, so it costs the user nothing.
        bool matches = false;
        con.delay(1, [&] { matches = verify_password(password.view(), token); });
        password.wipe();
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
