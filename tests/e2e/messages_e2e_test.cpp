// Where the desk's words go: screens to standard output, with clearing and colours only on a
// terminal that shows them; refusals and errors to standard error, one line each, with no
// escape sequence; a reply that could not be written is a failure that says so.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "programs.hpp"
#include "support/captured_run.hpp"
#include "support/pty_session.hpp"
#include "support/pty_steps.hpp"
#include "support/temp_dir.hpp"

namespace railway::testing {
namespace {

using namespace std::chrono_literals;

TEST(messages, a_refusal_is_one_line_on_standard_error_and_nothing_on_the_screen) {
    temp_dir dir;
    pty_session first(desk.path, dir.str());
    // This desk stays at its banner, holding the directory, until it is told to leave at the end
    // of the test, so the later starts on the same directory are refused.
    ASSERT_TRUE(first.expect(desk.banner));
    struct refusal {
        std::vector<std::string> argv;
        std::string line;
    };
    // The lines are matched by their beginning, since the connection refusal goes on with the port
    // and libpq's own reason. No server listens in the temporary directory, so that case needs no
    // database.
    const refusal refusals[] = {
        {{desk.path}, "Another desk is using \"./railway dbs\"; only one may run at a time."},
        {{desk.path, "--database", "host=" + dir.str() + " port=5999 dbname=railway"},
         "Cannot connect to the database railway on host " + dir.str()},
    };
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.line);
        const captured_run run = run_captured(r.argv, dir.str(), " 3");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(r.line)) << run.err;
        // The first line end has to be the last character, which rules out a second line. An empty
        // text would pass here, as both sides are then npos; the check of its beginning catches
        // that case.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    }
    // On the terminal the line is all there is.
    pty_session second(desk.path, dir.str());
    EXPECT_EQ(second.wait_exit(10s), 1);
    // The desk writes a bare line feed; the terminal's output processing turns it into \r\n. The
    // transcript holds both output streams, so equality also shows that no screen was drawn.
    EXPECT_EQ(second.transcript(),
              "Another desk is using \"./railway dbs\"; only one may run at a time.\r\n");
    first.send(" 3");
    EXPECT_EQ(first.wait_exit(10s), 0);
}

TEST(messages, clearing_and_colours_go_only_to_a_terminal_that_shows_them) {
    {
        temp_dir dir;
        const captured_run piped = run_captured({desk.path}, dir.str(), " 3");
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(piped.out.find('\x1b'), std::string::npos) << piped.out;
        EXPECT_TRUE(piped.out.ends_with("\n\t\t\t THANK YOU FOR\t"))
            << "the farewell as it is, with no line end off a terminal";
    }
    temp_dir dir;
    ::setenv("TERM", "dumb", 1);
    // The desk inherits TERM when the session starts it, so the variable is set just before this
    // and removed right after.
    pty_session s(desk.path, dir.str());
    ::unsetenv("TERM");
    ASSERT_TRUE(typed_after(s, desk.banner, " "));
    ASSERT_TRUE(typed_after(s, desk.exit_line, "3"));
    EXPECT_EQ(s.wait_exit(10s), 0);
    EXPECT_EQ(s.transcript().find('\x1b'), std::string::npos) << s.transcript();
    EXPECT_TRUE(s.transcript().ends_with("\r\n\t\t\t THANK YOU FOR\t\r\n")) << s.transcript();
}

// One way of losing the output, with the program whose name has to stand at the front of the error
// line.
struct unwritten {
    const char* how;
    const program& p;
    std::vector<std::string> argv;
    const char* stdout_path;  // or empty: the script closes it
    const char* error;
};

TEST(messages, a_reply_that_cannot_be_written_fails_and_says_so) {
    temp_dir dir;
    // A sound data directory, so that --check would have succeeded.
    ASSERT_EQ(run_captured({desk.path}, dir.str(), " 3").status, 0);
    // Writes to /dev/full fail with ENOSPC. With >&- the shell closes descriptor 1 before exec, so
    // writing gives EBADF. The argument after the script becomes $0, which hands over the
    // program's path without quoting it into the script.
    const unwritten cases[] = {
        {"--help on a full disk",
         desk,
         {desk.path, "--help"},
         "/dev/full",
         "No space left on device"},
        {"--version on a full disk",
         desk,
         {desk.path, "--version"},
         "/dev/full",
         "No space left on device"},
        {"--check on a full disk",
         desk,
         {desk.path, "--check"},
         "/dev/full",
         "No space left on device"},
        {"--version with its output closed",
         desk,
         {"/bin/sh", "-c", "exec \"$0\" --version >&-", desk.path},
         "",
         "Bad file descriptor"},
        {"--help of the other program, output closed",
         desk_q,
         {"/bin/sh", "-c", "exec \"$0\" --help >&-", desk_q.path},
         "",
         "Bad file descriptor"},
    };
    for (const unwritten& c : cases) {
        SCOPED_TRACE(c.how);
        run_setup setup;
        setup.working_dir = dir.str();
        setup.stdout_path = c.stdout_path;
        const captured_run run = run_captured(c.argv, setup);
        EXPECT_EQ(run.status, 1);
        // Compared whole, so a second message or a missing line end fails too.
        EXPECT_EQ(run.err, std::string(c.p.name) + ": write error: " + c.error + "\n");
    }
}

}  // namespace
}  // namespace railway::testing
