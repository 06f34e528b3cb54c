// The desk and the terminal it runs on: stopped and continued as a shell does it, ended by the
// keyboard's signals, and start-up notes that wait to be read.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

using namespace std::chrono_literals;

// Runs the built desk, and a small probe program, on a pseudo-terminal and checks that the
// terminal gets back the mode it started with, however the program stops or ends. The tests move
// through the screens with step(), which waits for a text before it types, and compare
// slave_mode() with initial_mode() through describe_mode(). Each desk run works in a temporary
// directory of its test, so files are fresh unless the test itself prepares them. Page lengths
// after a resize and the pause after start-up notes are checked the same way, by the exact text
// shown.
constexpr std::string_view banner = "WELCOME TO TARVENO TRAIN RAILWAY SERVICE";
// Begins with the codes for cursor home and clear screen, so a match means that the menu was drawn
// anew.
constexpr std::string_view options = "\x1b[H\x1b[2J\r\n\t\t\t CHOOSE YOUR OPTION\t\t\t ";
constexpr std::string_view exit_line = "\r\n\t\t\t3. Exit";

// The sanitizers of a test build report a crash signal themselves and exit with status 1.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizer_reports_crashes = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The nested #if is needed because a preprocessor without __has_feature could not parse its call,
// even behind a defined() on the same line.
constexpr bool sanitizer_reports_crashes = true;
#else
constexpr bool sanitizer_reports_crashes = false;
#endif
#else
constexpr bool sanitizer_reports_crashes = false;
#endif

// A failed wait returns from step() alone: nothing is typed, but the calling test goes on to its
// next line.
void step(pty_session& s, std::string_view wait_for, std::string_view type) {
    ASSERT_TRUE(s.expect(wait_for)) << "waiting for: " << wait_for << "\n--- seen:\n"
                                    << s.transcript();
    s.send(type);
}

bool raw_without_echo(const termios& mode) {
    return (mode.c_lflag & (ICANON | ECHO)) == 0;
}

TEST(stop_and_continue, the_desk_gives_the_terminal_back_and_takes_it_again) {
    temp_dir dir;
    // A shell with job control runs the desk as its job, waits for a line once the job has
    // stopped, and then brings it back to the foreground.
    pty_session s({"/bin/sh", "-c", "set -m; \"$1\"; echo \"job stopped: $?\"; read line; fg", "sh",
                   RAILWAY_DESK},
                  dir.str());
    step(s, banner, " ");
    ASSERT_TRUE(s.expect(exit_line));
    ASSERT_TRUE(raw_without_echo(*s.slave_mode()));

    s.send("\x1a");  // Ctrl-Z
    ASSERT_TRUE(s.expect("\x1b[0m\r\njob stopped: " + std::to_string(128 + SIGTSTP)))
        << "the colours are reset and the line ended before the shell takes over\n"
        << s.transcript();
    EXPECT_EQ(describe_mode(*s.slave_mode()), describe_mode(*s.initial_mode()))
        << "the terminal is back in the mode the desk found";
    // The line mode with echo that a shell sets for itself while its job is stopped.
    ASSERT_TRUE(s.set_slave_mode(*s.initial_mode()));

    s.send("\n");
    ASSERT_TRUE(s.expect(std::string("\x1b[44;97m") + std::string(options) +
                         "\r\n\t\t\t 1. Login to Existing Account"))
        << "the screen is drawn again, colours first\n"
        << s.transcript();
    ASSERT_TRUE(s.expect(exit_line));
    const auto continued = s.slave_mode();
    ASSERT_TRUE(continued);
    ASSERT_TRUE(raw_without_echo(*continued)) << describe_mode(*continued);

    // One key, no Enter: the sign-up screen. The password typed there is not shown.
    s.send("2");
    step(s, "USERNAME : ", "alice12\r");
    step(s, "PASSWORD : ", "secret99\r");
    step(s, "CONFIRM USERNAME & PASSWORD?", "n");
    step(s, banner, " ");
    step(s, exit_line, "3");
    ASSERT_TRUE(s.expect("THANK YOU FOR"));
    EXPECT_EQ(s.wait_exit(10s), 0);
    EXPECT_EQ(s.transcript().find("secret99"), std::string::npos) << s.transcript();
    EXPECT_NE(s.transcript().find("********"), std::string::npos);
    EXPECT_EQ(describe_mode(*s.slave_mode()), describe_mode(*s.initial_mode()));
}

TEST(keyboard_quit, restores_the_terminal_and_ends_with_the_signal) {
    temp_dir dir;
    pty_session s(RAILWAY_DESK, dir.str());
    step(s, banner, " ");
    ASSERT_TRUE(s.expect(exit_line));
    s.send("\x1c");  // Ctrl-\ .
    EXPECT_EQ(s.wait_exit(10s), 128 + SIGQUIT);
    EXPECT_EQ(describe_mode(*s.slave_mode()), describe_mode(*s.initial_mode()));
    EXPECT_TRUE(s.transcript().ends_with("\x1b[0m\r\n")) << s.transcript();
}

struct signal_case {
    int sig;
    bool crash;
};

TEST(ending_signals, restore_the_terminal_and_end_the_desk_as_the_signal_does) {
    for (const signal_case c : {signal_case{SIGQUIT, false},
                                {SIGABRT, false},
                                {SIGILL, false},
                                {SIGSEGV, true},
                                {SIGBUS, true},
                                {SIGFPE, true}}) {
        SCOPED_TRACE(c.sig);
        temp_dir dir;
        pty_session s(RAILWAY_DESK, dir.str());
        ASSERT_TRUE(s.expect(banner));
        s.kill(c.sig);
        // Only the signals marked as crashes depend on the build: SIGSEGV is 11 and gives 139, or
        // 1 with the sanitizer, while SIGABRT is 6 and gives 134 in both.
        const int expected = c.crash && sanitizer_reports_crashes ? 1 : 128 + c.sig;
        EXPECT_EQ(s.wait_exit(10s), expected);
        EXPECT_EQ(describe_mode(*s.slave_mode()), describe_mode(*s.initial_mode()));
        // Searched for anywhere, since other output, such as a sanitizer's report, may follow the
        // reset.
        EXPECT_NE(s.transcript().find("\x1b[0m"), std::string::npos);
    }
}

TEST(window_size, a_resize_changes_the_listing_pages_and_nothing_else) {
    temp_dir dir;
    // 60 files and the data folder: 62 lines with the count, pages of 49 on 50 rows.
    for (int i = 0; i < 60; ++i) write_text(dir.path() / ("f" + std::to_string(10 + i)), "");
    pty_session s(RAILWAY_DESK, dir.str());
    constexpr std::string_view prompt = "Press any key to continue . . . ";
    // The names run from f10 to f69, so the first page of 49 lines ends at f58.
    ASSERT_TRUE(s.expect("               0 f58\r\n" + std::string(prompt)));
    const std::size_t first_prompt = s.transcript().size();
    ASSERT_TRUE(s.resize(11, 80));
    s.send(" ");
    ASSERT_TRUE(s.expect(prompt)) << s.transcript();
    const std::string second_page = s.transcript().substr(first_prompt);
    // Compared whole, not searched, so a redraw caused by the resize would show up as extra text.
    // Ten lines run from f59 to f68, which leaves f69, the folder and the count: 49 + 10 + 3 = 62.
    EXPECT_EQ(second_page,
              "\r\n               0 f59\r\n               0 f60\r\n               0 f61\r\n"
              "               0 f62\r\n               0 f63\r\n               0 f64\r\n"
              "               0 f65\r\n               0 f66\r\n               0 f67\r\n"
              "               0 f68\r\n" +
                  std::string(prompt))
        << "ten lines for a window of 11 rows, and no redraw";
    s.send(" ");
    ASSERT_TRUE(s.expect("               0 f69\r\n  <DIR>          railway dbs\r\n"));
    ASSERT_TRUE(s.expect("              60 File(s), 1 Dir(s)\r\n"));
    step(s, banner, " ");
    step(s, exit_line, "3");
    EXPECT_EQ(s.wait_exit(10s), 0);
}

struct ending {
    const char* how;
    std::string_view keys;  // typed at the options
    int sig;                // sent after them, or 0
    std::string_view last_text;
    int status;
};

TEST(colours, are_set_before_the_first_clear_and_every_end_resets_them_on_a_new_line) {
    const ending endings[] = {
        {"Exit", "3", 0, "\r\n\t\t\t THANK YOU FOR\t", 0},
        {"Ctrl-C at the options", "\x03", 0, "3. Exit\t\t ", 128 + SIGINT},
        {"SIGTERM in a typed line", "2", SIGTERM, "USERNAME : ab", 128 + SIGTERM},
        {"SIGHUP at the options", "", SIGHUP, "3. Exit\t\t ", 128 + SIGHUP},
    };
    for (const ending& e : endings) {
        SCOPED_TRACE(e.how);
        temp_dir dir;
        pty_session s(RAILWAY_DESK, dir.str());
        step(s, banner, " ");
        ASSERT_TRUE(s.expect(exit_line));
        s.send(e.keys);
        if (e.sig == SIGTERM) {
            step(s, "USERNAME : ", "ab");
            ASSERT_TRUE(s.expect("ab"));
        }
        if (e.sig != 0) s.kill(e.sig);
        EXPECT_EQ(s.wait_exit(10s), e.status);
        EXPECT_NE(s.transcript().find(std::string("\x1b[44;97m\x1b[H\x1b[2J\r\n\t\t\t   ") +
                                      std::string(banner)),
                  std::string::npos)
            << "blue from the welcome's first byte\n"
            << s.transcript();
        EXPECT_TRUE(s.transcript().ends_with(std::string(e.last_text) + "\x1b[0m\r\n"))
            << s.transcript();
        EXPECT_EQ(describe_mode(*s.slave_mode()), describe_mode(*s.initial_mode()));
    }
}

struct broken_output {
    const char* how;
    const char* script;  // runs the desk, $1
    int status;
};

TEST(broken_output, a_closed_pipe_or_a_full_file_limit_restores_the_terminal) {
    const broken_output cases[] = {
        {"a pipe whose reader has gone",
         "{ \"$1\"; echo \"desk ended: $?\" > /dev/tty; } | head -c 100 > /dev/null",
         128 + SIGPIPE},
        {"a file size limit of 0", "ulimit -f 0; \"$1\"; echo \"desk ended: $?\"", 128 + SIGXFSZ},
    };
    for (const broken_output& c : cases) {
        SCOPED_TRACE(c.how);
        temp_dir dir;
        pty_session s({"/bin/sh", "-c", c.script, "sh", RAILWAY_DESK}, dir.str());
        const std::string ended = "desk ended: " + std::to_string(c.status);
        // The keys a user presses at a screen that does not come: each makes the desk write.
        for (int i = 0; i < 20 && !s.expect(ended, 300ms); ++i) s.send(" x");
        EXPECT_NE(s.transcript().find(ended), std::string::npos) << s.transcript();
        EXPECT_EQ(s.wait_exit(10s), 0);
        EXPECT_EQ(describe_mode(*s.slave_mode()), describe_mode(*s.initial_mode()));
    }
}

struct way_out {
    const char* how;
    int status;
};

TEST(terminal_mode, is_restored_on_ways_out_that_skip_the_destructor) {
    const int crash_status = sanitizer_reports_crashes ? 1 : 128 + SIGSEGV;
    for (const way_out w : {way_out{"throw", 128 + SIGABRT},
                            {"exit", 3},
                            {"abort", 128 + SIGABRT},
                            {"segv", crash_status}}) {
        SCOPED_TRACE(w.how);
        pty_session s(std::vector<std::string>{TERMINAL_PROBE, w.how}, "");
        ASSERT_TRUE(s.expect("\x1b[44;97m\x1b[H\x1b[2Jready"));
        const auto held = s.slave_mode();
        ASSERT_TRUE(held);
        ASSERT_TRUE(raw_without_echo(*held));
        s.send("x");
        EXPECT_EQ(s.wait_exit(10s), w.status);
        EXPECT_EQ(describe_mode(*s.slave_mode()), describe_mode(*s.initial_mode()));
        EXPECT_NE(s.transcript().find("ready\x1b[0m\r\n"), std::string::npos) << s.transcript();
        if (std::string_view(w.how) == "throw") {
            // Put back by the terminate handler itself, before the runtime's last words and
            // the abort that follows them.
            const std::size_t last_words = s.transcript().find("terminate called");
            ASSERT_NE(last_words, std::string::npos) << s.transcript();
            EXPECT_LT(s.transcript().find("\x1b[0m"), last_words);
        }
    }
}

TEST(start_up_notes, wait_for_a_key_before_the_home_screen) {
    temp_dir dir;
    {
        pty_session first(RAILWAY_DESK, dir.str());
        ASSERT_TRUE(first.expect("Directory created"));
        // Both keys are sent at once: the space leaves the banner and the 3 chooses Exit.
        step(first, banner, " 3");
        EXPECT_EQ(first.wait_exit(10s), 0);
        EXPECT_EQ(first.transcript().find("Press any key to continue......"), std::string::npos)
            << "the first start has no note to wait for";
    }
    // Must come after the first run has ended, since that run created the data folder and its
    // train files.
    write_text(dir.path() / "railway dbs/trains/t5.txt", "damaged");
    pty_session s(RAILWAY_DESK, dir.str());
    ASSERT_TRUE(s.expect("NOTE : Repaired train 12684 (t5.txt) from the account files.\r\n"));
    ASSERT_TRUE(s.expect(" File(s), "));
    ASSERT_TRUE(s.expect(" Dir(s)\r\n\r\n\t\tPress any key to continue......"));
    // The wait has to fail while no key is sent; the same banner is then found after the "x",
    // which shows that the key released it.
    EXPECT_FALSE(s.expect(banner, 500ms)) << "the notes stay until a key is pressed";
    s.send("x");
    step(s, banner, " ");
    step(s, exit_line, "3");
    EXPECT_EQ(s.wait_exit(10s), 0);
    EXPECT_EQ(describe_mode(*s.slave_mode()), describe_mode(*s.initial_mode()));
}

}  // namespace
}  // namespace railway::testing
