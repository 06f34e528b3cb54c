/*
 * Asks for a user name and then a masked password, the steps that login and sign-up share.
 * take_credentials runs them in a fixed order: the form of the name, the store's answer on whether
 * the account exists, the password, the confirmation. The first step that fails shows its warning
 * and decides between retry and declined, so name and password are ready for use only after taken.
 */
#include "accounts/credentials.hpp"

#include <array>

#include "shell/screen_text.hpp"
#include "store/user_name.hpp"

namespace railway {

namespace {
constexpr std::size_t min_password = 8;
// Equal to what secret can hold: its push_back drops bytes silently once full, so the length has
// to be checked before storing.
constexpr std::size_t max_password = secret::capacity;

// The range covers codes 9 to 13, so a line holding nothing but a carriage return counts as blank
// too.
bool blank_char(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
}  // namespace

std::string read_user_name(console& con) {
    for (;;) {
        const std::string line = con.read_line();
        std::size_t first = 0;
        while (first < line.size() && blank_char(line[first])) ++first;
        // Blanks at the end stay: "  bob " gives "bob ", which the name rules then judge.
        if (first < line.size()) return line.substr(first);
    }
}

password_entry read_password(console& con, secret& typed) {
    typed.wipe();
    con.write("\t\tPASSWORD : ");
    // The bytes of each key taken, so that Backspace takes back a whole character.
    std::array<std::size_t, max_password> taken{};
    std::size_t keys = 0;
    for (;;) {
        const int key = con.read_key();
        if (key == key_enter)
            return typed.size() < min_password ? password_entry::too_short : password_entry::done;
        if (key == key_backspace) {
            if (keys > 0) {
                // A character of two bytes put two stars on the screen, so two bytes and two stars
                // go; each "\b \b" steps back, prints a blank and steps back again.
                for (std::size_t i = taken[--keys]; i > 0; --i) {
                    typed.pop_back();
                    con.write("\b \b");
                }
            }
            continue;
        }
        // Controls and keys that type nothing (arrows, function keys) are no part of it.
        if (!types_text(key)) continue;
        const std::string bytes = typed_bytes(key);
        // The star shows before the key is judged, one for each byte that counts.
        con.write(std::string(bytes.size(), '*'));
        // With 15 bytes held, a two-byte character would make 17 and ends the entry unstored.
        // Length is judged first, so a space after 16 bytes gives too_long, not has_blank.
        if (typed.size() + bytes.size() > max_password) return password_entry::too_long;
        if (key == ' ') return password_entry::has_blank;
        for (const char c : bytes) typed.push_back(c);
        taken[keys++] = bytes.size();
    }
}

std::string_view password_warning(password_entry e) {
    switch (e) {
        case password_entry::too_short:
            return "\n\t\tWARNING : Enter minimum of 8 characters. Retry.";
        case password_entry::too_long:
            return "\n\t\tWARNING : Exceeded 16 characters. Retry.";
        case password_entry::has_blank:
            return "\n\t\tWARNING : Password should not contain <space>. Retry.";
        case password_entry::done:
            break;
    }
    return {};
}

entry_outcome take_credentials(console& con, reservation_store& store, account_wanted wanted,
                               std::string& name, secret& password) {
    name = read_user_name(con);
    if (!valid_user_name(name)) {
        warn(con, "\n\t\tWARNING : Username does not follow conditions. Retry.");
        return entry_outcome::retry;
    }
    // No value means the store could not answer; a value of false means there is no such account.
    const auto found = store.account_exists(name);
    if (!found) {
        warn(con, found.unreachable()
                      ? unreachable_warning
                      : "\n\t\tWARNING : Unable to read the accounts. Returning to Homepage.");
        return entry_outcome::declined;
    }
    const bool exists = *found;
    if (wanted == account_wanted::new_name && exists) {
        warn(con, already_exists);
        return entry_outcome::retry;
    }
    if (wanted == account_wanted::existing && !exists) {
        warn(con, "\n\t\tWARNING : Username does not exists. Retry.");
        return entry_outcome::retry;
    }
    if (const auto e = read_password(con, password); e != password_entry::done) {
        warn(con, password_warning(e));
        return entry_outcome::retry;
    }
    con.write("\n\n\t\tCONFIRM USERNAME & PASSWORD? (press Y to confirm. any other key to exit.) ");
    const int key = con.read_key();
    if (key == 'Y' || key == 'y') return entry_outcome::taken;
    warn(con, "\n\t\tMESSAGE : Returning to MENU.");
    return entry_outcome::declined;
}

}  // namespace railway
