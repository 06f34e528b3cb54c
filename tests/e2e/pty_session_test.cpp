// The pseudo-terminal harness itself, on small standard programs, so that a failing end-to-end
// test of the desk points at the desk and not at the harness.
#include "support/pty_session.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace railway::testing {
namespace {

using namespace std::chrono_literals;

// Runs /bin/cat, /bin/true and short /bin/sh scripts under pty_session and checks the behaviour
// that other tests build on: text matching, transcript, exit status, signals, working directory,
// window size and terminal mode. A test starts a program, often waits with expect until it has
// reached a known point, sends it text or a signal, and calls wait_exit before it compares the
// whole transcript or the final mode. Tests that do not depend on the working directory pass an
// empty one.
std::vector<std::string> shell(std::string script) {
    return {"/bin/sh", "-c", std::move(script)};
}

bool is_directory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(pty_session, types_at_the_program_and_reads_its_output) {
    pty_session cat("/bin/cat", "");
    cat.send("hello\n");
    // The line discipline echoes the line, then cat writes it back, each "\n" as "\r\n".
    EXPECT_TRUE(cat.expect("hello\r\nhello\r\n"));
    // Ctrl-D at the start of a line gives cat an end of file in canonical mode, so cat ends with
    // status 0; the terminal does not echo it, and the transcript stays as it was.
    cat.send("\x04");
    EXPECT_EQ(cat.wait_exit(), 0);
    EXPECT_EQ(cat.transcript(), "hello\r\nhello\r\n");
}

TEST(pty_session, each_match_starts_after_the_previous_one) {
    pty_session session(shell("printf 'one two one'"), "");
    EXPECT_TRUE(session.expect("one"));
    EXPECT_TRUE(session.expect("two"));
    EXPECT_TRUE(session.expect("one"));
    // The third match took offsets 8 to 11, the end of the output, so neither word can match
    // again, though both stand earlier in the transcript.
    EXPECT_FALSE(session.expect("one", 2s));
    EXPECT_FALSE(session.expect("two", 2s));
    EXPECT_EQ(session.transcript(), "one two one");
}

TEST(pty_session, a_failed_expect_keeps_the_previous_match) {
    pty_session session(shell("printf 'alpha beta'; read line; printf ' gamma'"), "");
    EXPECT_TRUE(session.expect("alpha"));
    // The script is held at its read, so " gamma" cannot be printed before the newline below is
    // sent, and this wait must run out.
    EXPECT_FALSE(session.expect("gamma", 300ms));
    session.send("\n");
    // Found only if the failed search left the position just after "alpha"; had it skipped the
    // output it looked through, "beta" would be lost.
    EXPECT_TRUE(session.expect("beta"));
    EXPECT_TRUE(session.expect("gamma"));
}

TEST(pty_session, expect_fails_when_the_output_ends_without_the_text) {
    pty_session session(shell("printf partial"), "");
    EXPECT_FALSE(session.expect("partial text"));
    EXPECT_EQ(session.transcript(), "partial");
}

// The status is the script's own exit code, or 128 plus the signal number when a signal ended it:
// SIGKILL is 9 and gives 137, SIGTERM is 15 and gives 143.
struct exit_case {
    const char* script;
    int status;
};

TEST(pty_session, wait_exit_gives_the_exit_status) {
    const std::vector<exit_case> cases = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"printf done; exit 7", 7},
        {"kill -KILL $$", 128 + SIGKILL},
        {"kill -TERM $$", 128 + SIGTERM},
    };
    for (const exit_case& c : cases) {
        SCOPED_TRACE(c.script);
        pty_session session(shell(c.script), "");
        EXPECT_EQ(session.wait_exit(), c.status);
    }
}

TEST(pty_session, wait_exit_collects_the_last_output) {
    // The doubled backslash leaves \n for the shell's printf to turn into a newline, which the
    // terminal shows as "\r\n". The last words have no newline, so output that ends in mid-line
    // must be collected too.
    pty_session session(shell("printf 'first\\n'; printf last-words"), "");
    EXPECT_EQ(session.wait_exit(), 0);
    EXPECT_EQ(session.transcript(), "first\r\nlast-words");
}

TEST(pty_session, kill_ends_the_program_with_the_signal) {
    for (const int sig : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        // A signal sent before the program is under way could meet dispositions not yet reset.
        pty_session cat(shell("echo ready; exec cat"), "");
        ASSERT_TRUE(cat.expect("ready"));
        // The exec keeps the process id, so the signal finds the same process whether the shell
        // has already become cat or not.
        cat.kill(sig);
        EXPECT_EQ(cat.wait_exit(), 128 + sig);
    }
}

// With no input cat would run for ever, so wait_exit gives up after 300 ms and returns -1, which
// no exit status can equal. Signal 0 sends nothing and only asks whether the process exists; it
// would still succeed on a zombie, so its failure shows that the child was reaped.
TEST(pty_session, wait_exit_kills_a_program_that_does_not_end) {
    pty_session cat("/bin/cat", "");
    EXPECT_EQ(cat.wait_exit(300ms), -1);
    // Killed and reaped: the process is gone.
    EXPECT_NE(::kill(cat.pid(), 0), 0);
}

TEST(pty_session, a_program_that_cannot_run_exits_127) {
    pty_session missing("/nonexistent/program", "");
    EXPECT_EQ(missing.wait_exit(), 127);
    pty_session nowhere("/bin/true", "/nonexistent/dir");
    // /bin/true would give 0, so 127 here shows that the program was not started in some other
    // directory instead.
    EXPECT_EQ(nowhere.wait_exit(), 127);
}

TEST(pty_session, runs_in_the_working_directory) {
    const std::string dir = pty_session::make_temp_dir();
    {
        pty_session session(shell("pwd -P"), dir);
        EXPECT_EQ(session.wait_exit(), 0);
        // pwd -P prints the path with symbolic links resolved, so the expected path has to be
        // resolved as well.
        EXPECT_EQ(session.transcript(), std::filesystem::canonical(dir).string() + "\r\n");
    }
    remove_tree(dir);
}

TEST(pty_session, the_terminal_has_fifty_rows_of_120_columns) {
    pty_session session(shell("stty size"), "");
    EXPECT_EQ(session.wait_exit(), 0);
    EXPECT_EQ(session.transcript(), "50 120\r\n");
}

TEST(pty_session_mode, starts_canonical_with_echo) {
    pty_session session("/bin/true", "");
    ASSERT_TRUE(session.initial_mode().has_value());
    EXPECT_NE(session.initial_mode()->c_lflag & ICANON, 0u);
    EXPECT_NE(session.initial_mode()->c_lflag & ECHO, 0u);
    EXPECT_EQ(session.wait_exit(), 0);
}

TEST(pty_session_mode, a_program_that_leaves_the_mode_alone_leaves_it_equal) {
    pty_session session("/bin/true", "");
    EXPECT_EQ(session.wait_exit(), 0);
    const auto after = session.slave_mode();
    ASSERT_TRUE(session.initial_mode().has_value());
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(describe_mode(*after), describe_mode(*session.initial_mode()));
}

TEST(pty_session_mode, a_program_that_changes_the_mode_leaves_it_changed) {
    pty_session session(shell("stty -echo"), "");
    EXPECT_EQ(session.wait_exit(), 0);
    const auto after = session.slave_mode();
    ASSERT_TRUE(session.initial_mode().has_value());
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(describe_mode(*after), describe_mode(*session.initial_mode()));
    EXPECT_EQ(after->c_lflag & ECHO, 0u);
}

TEST(pty_session_mode, reads_the_mode_while_the_program_runs) {
    pty_session session(shell("stty -icanon -echo; echo ready; cat"), "");
    // stty has finished before "ready" is printed, so the mode read next is the changed one, and
    // cat keeps the program alive meanwhile.
    ASSERT_TRUE(session.expect("ready"));
    const auto during = session.slave_mode();
    ASSERT_TRUE(during.has_value());
    EXPECT_EQ(during->c_lflag & (ICANON | ECHO), 0u);
    session.kill(SIGTERM);
    EXPECT_EQ(session.wait_exit(), 128 + SIGTERM);
}

TEST(describe_mode, tells_modes_apart_by_every_part) {
    pty_session session("/bin/true", "");
    ASSERT_TRUE(session.initial_mode().has_value());
    const termios base = *session.initial_mode();
    std::vector<termios> changed(6, base);
    changed[0].c_iflag ^= ICRNL;
    changed[1].c_oflag ^= ONLCR;
    changed[2].c_cflag ^= CSTOPB;
    changed[3].c_lflag ^= ISIG;
    changed[4].c_cc[VMIN] ^= 1;
    // The new speed must differ from the base: 19200 if that is 9600, otherwise 9600.
    cfsetospeed(&changed[5], cfgetospeed(&base) == B9600 ? B19200 : B9600);
    for (const termios& mode : changed) EXPECT_NE(describe_mode(mode), describe_mode(base));
    EXPECT_EQ(session.wait_exit(), 0);
}

TEST(pty_session_dirs, are_fresh_and_removed_with_their_contents) {
    const std::string first = pty_session::make_temp_dir();
    const std::string second = pty_session::make_temp_dir();
    EXPECT_NE(first, second);
    EXPECT_TRUE(is_directory(first));
    EXPECT_TRUE(std::filesystem::is_empty(first));
    std::filesystem::create_directories(first + "/railway dbs/trains");
    std::ofstream(first + "/railway dbs/trains/t0.txt") << "0 0 0 0 0\n";
    remove_tree(first);
    remove_tree(second);
    EXPECT_FALSE(is_directory(first));
    EXPECT_FALSE(is_directory(second));
}

TEST(pty_session_dirs, removing_a_tree_that_is_gone_is_no_failure) {
    const std::string dir = pty_session::make_temp_dir();
    remove_tree(dir);
    remove_tree(dir);
    EXPECT_FALSE(is_directory(dir));
}

}  // namespace
}  // namespace railway::testing
