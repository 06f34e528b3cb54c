/*
 * Drives the sign-up and login screens with scripted keys and compares what they print byte for
 * byte, together with the screen they lead to and the account file they leave. A script that stops
 * short makes the screen throw end_of_input at its next read, and several tests use that to halt
 * at a chosen prompt. Sign-up stores a verifier in the account's file, and login hands the same
 * one on in next_screen. The last test calls the verifier functions directly, with neither screen
 * nor fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "accounts/account_screens.hpp"
#include "accounts/verifier.hpp"
#include "support/desk_fixture.hpp"

namespace railway::testing {
namespace {

// Everything printed up to the name prompt; [clear] and [pause] mark in the captured output where
// the screen is cleared or pauses. Tests append this text again where a refusal starts the screen
// over.
const std::string signup_screen =
    "[clear]\n\t\t __________________________\n\t\t|\t\t\t   |\n\t\t|\t SIGN UP\t   "
    "|\n\t\t|__________________________|\n\n\t\tNOTE : Username should consist of 6-16 "
    "characters\n\t\t [Only numbers and alphabets without space]\n\n\t\tUSERNAME : ";
const std::string login_screen =
    "[clear]\n\t\t __________________________\n\t\t|\t\t\t   |\n\t\t|\t LOGIN\t    \t   "
    "|\n\t\t|__________________________|\n\n\t\tUSERNAME : ";
const std::string password_prompt = "\t\tPASSWORD : ";
const std::string confirm_prompt =
    "\n\n\t\tCONFIRM USERNAME & PASSWORD? (press Y to confirm. any other key to exit.) ";
const std::string name_warning =
    "\n\t\tWARNING : Username does not follow conditions. Retry.[pause]";

using accounts = desk_fixture;

struct name_case {
    std::string typed;
    bool accepted;
};

TEST_F(accounts, user_name_rules_on_both_screens) {
    // The length is tried on both sides of its bounds: 5 characters refused, 6 and 16 taken, 17
    // refused. Leading white space and blank lines are skipped, but a blank inside or after the
    // name refuses it. The literal with the two hex escapes is split because the second would
    // otherwise swallow the 1. The 300 letters must give one warning, not several, so the whole
    // line has to go with the refused name.
    const name_case table[] = {
        {"abcde\n", false},
        {"abcdef\n", true},
        {"abcdefghijklmnop\n", true},
        {"abcdefghijklmnopq\n", false},
        {"abc_def\n", false},
        {"abc-def\n", false},
        {"abcd\xc3\xa9"
         "1\n",
         false},
        {"abc def\n", false},
        {"abcdef \n", false},
        {"  abcdef\n", true},
        {"\n \n\tabcdef\n", true},
        {std::string(300, 'a') + "\n", false},
    };
    // The accepted rows come down to these two names, since those with leading white space are
    // read as abcdef too.
    add_account("abcdef");
    add_account("abcdefghijklmnop");
    for (const auto& [typed, accepted] : table) {
        for (const bool on_login : {false, true}) {
            (void)con.take_output();
            con.type(typed);
            // The script holds the name alone, so the next read throws, be it for a password or
            // for another name; the output then tells which way the name went.
            EXPECT_THROW((void)(on_login ? login(*d) : signup(*d)), end_of_input);
            const std::string& screen = on_login ? login_screen : signup_screen;
            std::string expected = screen + name_warning + screen;
            // Valid names exist, so login goes on to the password and sign-up refuses them.
            if (accepted)
                expected = on_login
                               ? screen + password_prompt
                               : screen + "\n\t\tWARNING : Username already exists. Retry.[pause]" +
                                     screen;
            EXPECT_EQ(con.take_output(), expected) << typed << (on_login ? " login" : " signup");
        }
    }
}

TEST_F(accounts, login_refuses_a_name_without_an_account_before_the_password) {
    con.type("nobody1\n");
    EXPECT_THROW((void)login(*d), end_of_input);
    EXPECT_EQ(
        con.output(),
        login_screen + "\n\t\tWARNING : Username does not exists. Retry.[pause]" + login_screen);
}

struct password_case {
    const char* name;
    std::string keys;
    std::string echo;
    std::string outcome;  // the warning, or the confirmation prompt when the entry is taken
};

class password_entry_rules : public desk_fixture,
                             public ::testing::WithParamInterface<password_case> {};

TEST_P(password_entry_rules, stars_and_warnings) {
    const password_case& c = GetParam();
    con.type("newuser1\n" + c.keys);
    EXPECT_THROW((void)signup(*d), end_of_input);
    // An accepted entry halts at the confirmation, where the keys run out, so no account is made;
    // a refused one pauses and starts the screen over.
    const bool taken = c.outcome == confirm_prompt;
    EXPECT_EQ(con.output(), signup_screen + password_prompt + c.echo + c.outcome +
                                (taken ? "" : "[pause]" + signup_screen));
}

const std::string sixteen = "abcdefghijklmnop";
// A short entry is refused at Enter, a long one at the seventeenth key itself, after its star is
// shown. That check comes before the one for blanks, so a blank in seventeenth place gets the
// length warning. Backspace wipes one star and frees its place: 16 - 1 + 1 = 16, still accepted.
// Three control keys and six letters must count as 6, since 9 would pass the minimum of 8.
// Literals are split after a hex escape so that it doesn't take in the letters that follow.
INSTANTIATE_TEST_SUITE_P(
    keys, password_entry_rules,
    ::testing::Values(
        password_case{"enter_first", "\r", "",
                      "\n\t\tWARNING : Enter minimum of 8 characters. Retry."},
        password_case{"seven", "abcdefg\r", "*******",
                      "\n\t\tWARNING : Enter minimum of 8 characters. Retry."},
        password_case{"eight", "abcdefgh\r", "********", confirm_prompt},
        password_case{"sixteen", sixteen + "\r", std::string(16, '*'), confirm_prompt},
        password_case{"seventeenth_shows_its_star", sixteen + "q", std::string(17, '*'),
                      "\n\t\tWARNING : Exceeded 16 characters. Retry."},
        password_case{"blank", "abc d", "****",
                      "\n\t\tWARNING : Password should not contain <space>. Retry."},
        password_case{"blank_as_seventeenth", sixteen + " ", std::string(17, '*'),
                      "\n\t\tWARNING : Exceeded 16 characters. Retry."},
        password_case{"backspace_frees_a_place", sixteen + "\b" + "q\r",
                      std::string(16, '*') + "\b \b*", confirm_prompt},
        password_case{"backspace_on_nothing",
                      "\b\x7f"
                      "abcdefgh\r",
                      "********", confirm_prompt},
        password_case{"control_keys_are_no_part_of_it",
                      "\t\x1b\x15"
                      "abcdef\r",
                      "******", "\n\t\tWARNING : Enter minimum of 8 characters. Retry."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(accounts, sign_up_stores_the_verifier_alone_and_signs_in) {
    // The keys abc, Backspace, defghi leave abdefghi, exactly the minimum of 8 characters.
    con.type("alice12\nabc\bdefghi\rY");
    const next_screen next = signup(*d);
    ASSERT_EQ(next.id, screen::mainmenu);
    ASSERT_TRUE(next.user);
    EXPECT_EQ(next.user->user, "alice12");
    const std::string token = account_text("alice12");
    EXPECT_EQ(next.user->verifier, token);
    // Booking rows follow the token in the account's file on lines of their own, so the token has
    // to stay one unbroken word.
    EXPECT_EQ(token.find_first_of(" \t\r\n"), std::string::npos);
    EXPECT_TRUE(verify_password("abdefghi", token)) << "Backspace took the c back";
    EXPECT_FALSE(verify_password("abcdefghi", token));
    EXPECT_TRUE(con.output().ends_with(
        "***\b \b******" + confirm_prompt +
        "[clear]\n\t\t|\t THANK YOU FOR\t     |\n\t\t|\t  SIGNING UP\t     |[pause]"));
}

TEST_F(accounts, declining_or_failing_leads_home_and_makes_nothing) {
    // One name serves all three rounds because declining leaves no account behind; otherwise the
    // next round would be refused at the name.
    for (const char* key : {"n", "\r", "\x1b"}) {
        (void)con.take_output();
        con.type(std::string("alice12\npassword1\r") + key);
        EXPECT_EQ(signup(*d).id, screen::startup);
        EXPECT_TRUE(con.take_output().ends_with(confirm_prompt +
                                                "\n\t\tMESSAGE : Returning to MENU.[pause]"));
        EXPECT_FALSE(std::filesystem::exists(data_dir() + "/alice12.txt"));
    }
    // The account's file gets its name through a link call, so failing that one call must leave
    // nothing under the name.
    fs.fail_once(fs_call::link, ends_with("/alice12.txt"));
    con.type("aldhe82\nodorztut0\rq");
    EXPECT_EQ(signup(*d).id, screen::startup);
    EXPECT_TRUE(con.take_output().ends_with(
        "\n\n\t\tUnable to create account. Returning to Homepage[pause]"));
    EXPECT_FALSE(std::filesystem::exists(data_dir() + "/alice12.txt"));
}

TEST_F(accounts, login_with_wrong_then_right_password) {
    add_account("alice12", "password1");
    const std::string token = account_text("alice12");
    // A wrong password leads back to the name prompt, so the second attempt types the name again.
    // Both passwords have nine characters, which lets one expected text with nine stars serve both
    // attempts.
    con.type(
        "aldhz00\nacbuiqdm9\rn"
        "aldhe82\nodorztut0\rq");
    const next_screen next = login(*d);
    ASSERT_EQ(next.id, screen::mainmenu);
    EXPECT_EQ(next.user->user, "alice12");
    EXPECT_EQ(next.user->verifier, token);
    const std::string attempt =
        login_screen + password_prompt + "*********" + confirm_prompt + "[pause]";
    EXPECT_EQ(con.output(),
              attempt + "\n\t\tWARNING : Wrong password. Retry.[pause]" + attempt +
                  "[clear]\n\t\t ____________________________\n\t\t|\t\t\t     |"
                  "\n\t\t|\t LOGGING IN\t     |\n\t\t|____________________________|[pause]");
}

TEST_F(accounts, login_that_cannot_read_the_account_leads_home) {
    // A directory stands where the account's file belongs, so there is no text to read a verifier
    // from.
    std::filesystem::create_directory(data_dir() + "/alice12.txt");
    con.type("aldhe82\nodorztut0\rq");
    EXPECT_EQ(login(*d).id, screen::startup);
    EXPECT_TRUE(con.output().ends_with("\n\n\t\tUnable to Login. Returning to Homepage[pause]"));
}

TEST(verifier, empty_or_missing_tokens_never_match) {
    const auto token = make_verifier("password1", least_cost());
    ASSERT_TRUE(token);
    EXPECT_TRUE(verify_password("password1", *token));
    // An empty token doesn't match even an empty password, and a password offered as its own token
    // fails, so the check is no plain comparison of texts.
    EXPECT_FALSE(verify_password("password1", ""));
    EXPECT_FALSE(verify_password("", ""));
    EXPECT_FALSE(verify_password("password1", "password1"));
    EXPECT_NE(*make_verifier("password1", least_cost()), *token)
        << "each verifier has its own salt";
}

}  // namespace
}  // namespace railway::testing
