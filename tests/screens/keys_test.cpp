// The keys that common terminals send, each at every kind of prompt, through the desk's own key
// decoder and line editor: one key for one press; at a menu, one warning and one pause where it
// is no choice; in a password nothing unless it types a character; in a typed line the edit it
// names, with the line given as the line shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts/account_screens.hpp"
#include "accounts/verifier.hpp"
#include "desk.hpp"
#include "shell/home.hpp"
#include "support/desk_fixture.hpp"
#include "support/line_screen.hpp"

namespace railway::testing {
namespace {

struct key_row {
    std::string_view name;
    std::string_view bytes;
    int key;
    // What it adds to a password.
    std::string_view in_password;
    // "abcd" typed, the cursor moved back two, then this key, then "X" and Enter.
    std::string_view line;
};

const key_row rows[] = {
    // xterm and the terminals that follow it, cursor keys in normal and application mode.
    {"Up", "\x1b[A", key_up, "", "abXcd"},
    {"Down", "\x1b[B", key_down, "", "abXcd"},
    {"Right", "\x1b[C", key_right, "", "abcXd"},
    {"Left", "\x1b[D", key_left, "", "aXbcd"},
    {"Home", "\x1b[H", key_home, "", "Xabcd"},
    {"End", "\x1b[F", key_end, "", "abcdX"},
    {"Up, application mode", "\x1bOA", key_up, "", "abXcd"},
    {"Right, application mode", "\x1bOC", key_right, "", "abcXd"},
    {"Left, application mode", "\x1bOD", key_left, "", "aXbcd"},
    {"Home, application mode", "\x1bOH", key_home, "", "Xabcd"},
    {"End, application mode", "\x1bOF", key_end, "", "abcdX"},
    // The VT220 editing keys, as xterm, the Linux console, screen and tmux send them.
    {"Home, VT220", "\x1b[1~", key_home, "", "Xabcd"},
    {"Insert", "\x1b[2~", key_insert, "", "abXcd"},
    {"Delete", "\x1b[3~", key_delete, "", "abXd"},
    {"End, VT220", "\x1b[4~", key_end, "", "abcdX"},
    {"Page Up", "\x1b[5~", key_page_up, "", "abXcd"},
    {"Page Down", "\x1b[6~", key_page_down, "", "abXcd"},
    // rxvt's own.
    {"Home, rxvt", "\x1b[7~", key_home, "", "Xabcd"},
    {"End, rxvt", "\x1b[8~", key_end, "", "abcdX"},
    {"Shift-Insert, rxvt", "\x1b[2$", key_other, "", "abXcd"},
    {"Shift-Up, rxvt", "\x1b[a", key_other, "", "abXcd"},
    {"Ctrl-Left, rxvt", "\x1bOd", key_other, "", "abXcd"},
    // Function keys.
    {"F1", "\x1bOP", key_other, "", "abXcd"},
    {"F4", "\x1bOS", key_other, "", "abXcd"},
    {"F5", "\x1b[15~", key_other, "", "abXcd"},
    {"F12", "\x1b[24~", key_other, "", "abXcd"},
    {"F1, Linux console", "\x1b[[A", key_other, "", "abXcd"},
    {"F5, Linux console", "\x1b[[E", key_other, "", "abXcd"},
    // Keys held with Shift, Ctrl or Alt.
    {"Ctrl-Left", "\x1b[1;5D", key_other, "", "abXcd"},
    {"Shift-F1", "\x1b[1;2P", key_other, "", "abXcd"},
    {"Ctrl-Delete", "\x1b[3;5~", key_other, "", "abXcd"},
    {"Alt-x", "\x1bx", key_other, "", "abXcd"},
    {"Alt-1",
     "\x1b"
     "1",
     key_other, "", "abXcd"},
    {"Alt-e-acute", "\x1b\xc3\xa9", key_other, "", "abXcd"},
    {"Alt-Left", "\x1b\x1b[D", key_other, "", "abXcd"},
    {"Alt-Enter", "\x1b\r", key_other, "", "abXcd"},
    {"the start of a paste", "\x1b[200~", key_other, "", "abXcd"},
    // The keypad in application mode types what it shows.
    {"keypad 1", "\x1bOq", '1', "1", "ab1Xcd"},
    {"keypad minus", "\x1bOm", '-', "-", "ab-Xcd"},
    // Controls.
    {"Escape", "\x1b", key_escape, "", "X"},
    {"Ctrl-U", "\x15", key_kill_line, "", "X"},
    {"Backspace", "\x7f", key_backspace, "", "aXcd"},
    {"Ctrl-H", "\b", key_backspace, "", "aXcd"},
    {"Tab", "\t", '\t', "", "ab\tXcd"},
    {"Ctrl-A", "\x01", 1, "", "ab\x01Xcd"},
    // Characters.
    {"a letter", "q", 'q', "q", "abqXcd"},
    {"a digit", "1", '1', "1", "ab1Xcd"},
    {"an accented letter", "\xc3\xa9", 0xe9, "\xc3\xa9", "ab\xc3\xa9Xcd"},
    {"a wide character", "\xe6\x97\xa5", 0x65e5, "\xe6\x97\xa5", "ab\xe6\x97\xa5Xcd"},
    {"the train", "\xf0\x9f\x9a\x86", 0x1f686, "\xf0\x9f\x9a\x86", "ab\xf0\x9f\x9a\x86Xcd"},
    {"a Latin-1 letter", "\xe9", unreadable_byte(0xe9), "\xe9", "ab\xe9Xcd"},
};

const current_user alice{"alice1", "$tok"};

// The main menu as the screen tests type at it, byte for byte.
std::string menu_after(std::string_view script) {
    scripted_console con{std::string(script)};
    (void)mainmenu(con, alice);
    return con.output();
}

TEST(keys, one_press_is_one_key) {
    for (const key_row& r : rows) {
        SCOPED_TRACE(r.name);
        scripted_console con(typing::as_terminal, {std::string(r.bytes)});
        EXPECT_EQ(con.read_key(), r.key);
        EXPECT_TRUE(con.script_done());
    }
}

TEST(keys, at_a_menu_a_key_that_is_no_choice_is_one_wrong_key) {
    const std::string wrong_once = menu_after("x5");
    for (const key_row& r : rows) {
        SCOPED_TRACE(r.name);
        scripted_console con(typing::as_terminal, {std::string(r.bytes), "5"});
        const next_screen next = mainmenu(con, alice);
        if (r.key == '1') {
            EXPECT_EQ(next.id, screen::newbooking);
            EXPECT_EQ(con.output(), menu_after("1")) << "a choice, as the screens know it";
        } else {
            EXPECT_EQ(next.id, screen::startup);
            EXPECT_EQ(con.output(), wrong_once) << "one warning, one pause";
        }
    }
}

using keys_in_a_password = desk_fixture;

TEST_F(keys_in_a_password, only_a_character_is_part_of_it_and_shows_its_stars) {
    int n = 0;
    for (const key_row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string user = "keyrow" + std::to_string(++n);
        scripted_console typed(typing::as_terminal,
                               {user + "\r", std::string(r.bytes), "abcdefgh\r", "y"});
        desk at_terminal{typed, *store, least_cost()};
        EXPECT_EQ(signup(at_terminal).id, screen::mainmenu);
        const std::string& out = typed.output();
        const std::size_t stars = out.find("PASSWORD : ") + 11;
        EXPECT_EQ(out.substr(stars, out.find('\n', stars) - stars),
                  std::string(r.in_password.size() + 8, '*'));
        EXPECT_TRUE(verify_password(std::string(r.in_password) + "abcdefgh", account_text(user)));
    }
}

TEST(keys, in_a_typed_line_each_makes_its_edit_and_the_line_given_is_the_line_shown) {
    for (const key_row& r : rows) {
        SCOPED_TRACE(r.name);
        scripted_console con(typing::as_terminal,
                             {"abcd", "\x1b[D", "\x1b[D", std::string(r.bytes), "X\r"});
        EXPECT_EQ(con.read_line(), r.line);
        scripted_console plain(typing::as_terminal, {std::string(r.line) + "\r"});
        (void)plain.read_line();
        EXPECT_EQ(show_echo(con.output()).text, show_echo(plain.output()).text);
    }
}

}  // namespace
}  // namespace railway::testing
