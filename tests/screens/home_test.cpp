/*
 * Checks the home screen, the main menu and the loop that runs the screens, by typing keys at a
 * scripted console and comparing the printed text. startup and mainmenu are called alone and
 * judged by the next_screen they return. run_desk is run whole, from opening a store in a
 * temporary directory to the farewell. Marks such as [clear] and [pause] are part of the compared
 * output, so a change in their order fails a test too.
 */
#include "shell/home.hpp"

#include <gtest/gtest.h>

#include "driver.hpp"
#include "store/text_store.hpp"
#include "support/scripted_console.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

const brand tarveno{"TARVENO", "\n\t\t\t3. Exit\t\t "};
const brand quillbrook{"Quillbrook", "\n\t\t\t 3. Exit\t\t "};

// The brand supplies only the last line, and the two brands differ there by a single space before
// the 3.
std::string options(const brand& b) {
    return std::string(
               "[clear]\n\t\t\t CHOOSE YOUR OPTION\t\t\t \n\t\t\t 1. Login to Existing "
               "Account\t\t\n\t\t\t 2. Create New Account\t\t") +
           std::string(b.exit_line);
}

std::string banner(const brand& b) {
    return "[clear][colour]\n\t\t\t   WELCOME TO " + std::string(b.service_word) +
           " TRAIN RAILWAY SERVICE\n\n\n\t\tPress any to continue...... ";
}

TEST(home_screen, any_key_leads_on_and_only_the_options_choose) {
    for (const brand* b : {&tarveno, &quillbrook}) {
        // The 1 is spent on the banner, x brings the warning and the options again without the
        // banner, and 3 chooses Exit.
        scripted_console con("1x3");
        const next_screen next = startup(con, *b);
        EXPECT_EQ(next.id, screen::shutdown) << "the '1' at the banner does not choose the login";
        EXPECT_EQ(con.output(), banner(*b) + options(*b) +
                                    "\n\t\tWarning : INVALID INPUT. TRY AGAIN\n[pause]" +
                                    options(*b));
    }
    // Enter and Escape count as any key too. The escape literal is split because the 2 is a
    // hexadecimal digit and would otherwise be read as part of the escape.
    for (const auto& [keys, id] : {std::pair{"\r1", screen::login}, std::pair{"\x1b"
                                                                              "2",
                                                                              screen::signup}}) {
        scripted_console con(keys);
        EXPECT_EQ(startup(con, tarveno).id, id);
    }
}

const std::string menu =
    "[clear]\n\t\t WELCOME, alice1.\n\n\t\t|\t CHOOSE WHAT TO DO\t\t\t |\n\t\t|\t "
    "_______________________________\t |\n\t\t|\t| 1. Book new tickets\t\t|\t |\n\t\t|\t| 2. "
    "Cancel booked trips\t|\t |\n\t\t|\t| 3. Check upcoming travels\t|\t |\n\t\t|\t| 4. Check "
    "waitlist\t\t|\t |\n\t\t|\t| 5. Logout\t\t        |\t |";

TEST(main_menu, keys_lead_to_their_screens_and_others_redraw_the_greeting) {
    const current_user alice{"alice1", "$tok"};
    const std::pair<char, screen> table[] = {{'1', screen::newbooking},
                                             {'2', screen::cancelbooking},
                                             {'3', screen::check_upcoming},
                                             {'4', screen::check_waitlist}};
    for (const auto& [key, id] : table) {
        scripted_console con(std::string(1, key));
        const next_screen next = mainmenu(con, alice);
        EXPECT_EQ(next.id, id);
        ASSERT_TRUE(next.user);
        EXPECT_EQ(next.user->user, "alice1");
        EXPECT_EQ(con.output(), menu);
    }
    // 9 and Enter each warn and redraw, so the menu appears three times before 5 logs out.
    scripted_console con("9\r5");
    const next_screen out = mainmenu(con, alice);
    EXPECT_EQ(out.id, screen::startup);
    EXPECT_FALSE(out.user) << "logout drops the user";
    const std::string warning = "\n\n\t\tWARNING : INVALID INPUT. TRY AGAIN.[pause]";
    EXPECT_EQ(con.output(), menu + warning + menu + warning + menu);
}

// A screen returns the next one to the loop instead of calling it, so a long session does not
// deepen the call stack.
TEST(screen_machine, runs_thousands_of_screen_changes_and_ends_with_exit) {
    temp_dir dir;
    posix_file_system fs;
    text_store store(fs, dir.str() + "/railway dbs");
    // Sign up once, then main menu -> upcoming travels -> main menu, over and over.
    std::string script = "x2eubmh973\ndytzakjw1\re";
    // With no bookings the view goes back to the menu without taking a key, so each 3 is a full
    // round trip: 5000 of them make 10000 screen changes.
    for (int i = 0; i < 5000; ++i) script += "3";
    script += "5x3";
    scripted_console con(script);
    const int status = run_desk(con, store, tarveno, {dir.str() + "/railway dbs", least_cost()});
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(con.script_done());
    const std::string& out = con.output();
    EXPECT_TRUE(out.starts_with("[clear]Directory created\n[dir]"));
    EXPECT_TRUE(out.ends_with("[clear]\n\t\t\t THANK YOU FOR\t"));
    std::size_t views = 0;
    for (std::size_t at = 0; (at = out.find("NO BOOKING DONE", at)) != std::string::npos; ++at)
        ++views;
    EXPECT_EQ(views, 5000u);
}

TEST(screen_machine, end_of_input_ends_as_exit_does) {
    temp_dir dir;
    posix_file_system fs;
    text_store store(fs, dir.str() + "/railway dbs");
    // The input stops at the login, before a name is typed. The loop still prints the farewell and
    // returns 0, and the counter file holds the first booking number.
    scripted_console con("x1");
    EXPECT_EQ(run_desk(con, store, tarveno, {dir.str() + "/railway dbs", least_cost()}), 0);
    EXPECT_TRUE(con.output().ends_with("[clear]\n\t\t\t THANK YOU FOR\t"));
    EXPECT_EQ(read_text(dir.path() / "railway dbs/trains/PNRdata.txt"), "1000000000");
}

TEST(start_up, notes_wait_for_a_key_and_a_start_without_notes_does_not) {
    temp_dir dir;
    posix_file_system fs;
    const desk_options opt{dir.str() + "/railway dbs", least_cost()};
    const std::string home = banner(tarveno) + options(tarveno);
    const std::string farewell = "[clear]\n\t\t\t THANK YOU FOR\t";
    // Each run a new start of the desk.
    const auto run = [&](console& con) {
        // The store is built inside the lambda, so each run opens the directory as the run before
        // left it.
        text_store store(fs, opt.data_dir);
        return run_desk(con, store, tarveno, opt);
    };
    {
        // The space answers the banner and 3 chooses Exit. If the start took a key of its own, the
        // options would be left without one.
        scripted_console con(" 3");
        EXPECT_EQ(run(con), 0);
        EXPECT_EQ(con.output(), "[clear]Directory created\n[dir]" + home + farewell);
    }
    {
        scripted_console con(" 3");
        EXPECT_EQ(run(con), 0);
        EXPECT_EQ(con.output(), "[clear][dir]" + home + farewell);
    }
    write_text(dir.path() / "railway dbs/trains/t5.txt", "damaged");
    const std::string noted =
        "[clear]NOTE : Repaired train 12684 (t5.txt) from the account files.\n[dir]"
        "\n\t\tPress any key to continue......";
    {
        // One key more than before: 1 answers the notes, the space the banner, and 3 chooses Exit.
        scripted_console con("1 3");
        EXPECT_EQ(run(con), 0);
        EXPECT_EQ(con.output(), noted + home + farewell) << "the key read at the notes is theirs";
        EXPECT_TRUE(con.script_done());
    }
    // Damaged a second time because the run above has already repaired the file.
    write_text(dir.path() / "railway dbs/trains/t5.txt", "damaged");
    scripted_console ended("");
    EXPECT_EQ(run(ended), 0);
    // The banner is still drawn once the input has ended, but the options are not.
    EXPECT_EQ(ended.output(), noted + banner(tarveno) + farewell)
        << "input that ends at the notes ends as Exit";
}

}  // namespace
}  // namespace railway::testing
