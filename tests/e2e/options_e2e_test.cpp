// The command line of the built programs: the help and the version on standard output with
// status 0, a usage error on standard error with status 2, and none of them touching the
// terminal or the working directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "programs.hpp"
#include "support/captured_run.hpp"
#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs the built programs with one command line at a time, in a fresh temporary directory, and
// compares exit status, standard output and standard error separately. Most cases use captured
// pipes or files; the last needs a pseudo-terminal, since only there can a changed terminal mode
// be seen. An empty directory afterwards shows that the program stopped before any data directory
// was made.
bool holds_nothing(const fs::path& dir) {
    return fs::directory_iterator(dir) == fs::directory_iterator();
}

// Without a newline, find gives npos and substr returns the whole text, so an empty output gives
// an empty line rather than an error.
std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST(command_line, help_and_version_go_to_standard_output_with_status_0) {
    for (const program& p : programs) {
        temp_dir dir;
        const captured_run help = run_captured({p.path, "--help"}, dir.str());
        EXPECT_EQ(help.status, 0) << p.name;
        EXPECT_EQ(first_line(help.out), std::string("Usage: ") + p.name + " [OPTION]...");
        for (const char* line : {"  --version            show the version and exit\n",
                                 "  --database CONNINFO  use this PostgreSQL database (default: "
                                 "RAILWAY_DATABASE)\n",
                                 "  --import DIR         copy data directory DIR into an empty "
                                 "database, then exit\n",
                                 "  --export DIR         write the database as a new data "
                                 "directory DIR, then exit\n"})
            EXPECT_NE(help.out.find(line), std::string::npos) << line;
        EXPECT_EQ(help.err, "");

        const captured_run version = run_captured({p.path, "--version"}, dir.str());
        EXPECT_EQ(version.status, 0) << p.name;
        EXPECT_EQ(version.out, std::string(p.name) + " " + RAILWAY_VERSION + "\n");
        EXPECT_EQ(version.err, "");
        EXPECT_TRUE(holds_nothing(dir.path())) << p.name << " made files for --help or --version";
    }
}

TEST(command_line, an_unusable_argument_gives_one_line_and_the_usage_with_status_2) {
    const std::vector<std::vector<std::string>> cases = {
        {"--foo"}, {"--help=yes"}, {"stray"}, {"--version", "-x"}, {"--", "--help"}};
    // Paired with cases by index, so both lists must keep the same order and length. The fourth
    // case shows that a bad option wins over an earlier --version, with nothing printed on
    // standard output; the last that --help after -- is a plain argument.
    const std::string messages[] = {"unknown option '--foo'", "option '--help' takes no value",
                                    "unexpected argument 'stray'", "unknown option '-x'",
                                    "unexpected argument '--help'"};
    for (const program& p : programs) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            temp_dir dir;
            std::vector<std::string> argv{p.path};
            argv.insert(argv.end(), cases[i].begin(), cases[i].end());
            // The input holds the keys that leave the banner and choose Exit, so a program that
            // wrongly started its screens would end and fail the checks instead of waiting for
            // input.
            const captured_run run = run_captured(argv, dir.str(), " 3");
            EXPECT_EQ(run.status, 2) << p.name << " " << messages[i];
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(first_line(run.err), std::string(p.name) + ": " + messages[i]);
            // The leading newline requires the usage to start on a line of its own, below the
            // message.
            EXPECT_NE(run.err.find(std::string("\nUsage: ") + p.name + " [OPTION]...\n"),
                      std::string::npos)
                << run.err;
            EXPECT_TRUE(holds_nothing(dir.path())) << "a refused command line made files";
        }
    }
}

TEST(command_line, a_help_that_cannot_be_written_fails) {
    run_setup setup;
    // /dev/full opens normally but every write to it fails with a full-disk error. Buffered output
    // may meet that error only when it is flushed, so the status has to take the flush into
    // account.
    setup.stdout_path = "/dev/full";
    const captured_run run = run_captured({RAILWAY_DESK, "--help"}, setup);
    EXPECT_EQ(run.status, 1);
}

TEST(command_line, without_options_the_desk_runs_as_before) {
    // A lone -- ends the options with nothing after it, so it must act just like no argument.
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{RAILWAY_DESK}, std::vector<std::string>{RAILWAY_DESK, "--"}}) {
        temp_dir dir;
        const captured_run run = run_captured(argv, dir.str(), " 3");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("Directory created\n"), std::string::npos);
        EXPECT_NE(run.out.find("THANK YOU FOR"), std::string::npos);
        EXPECT_EQ(read_text(dir.path() / "railway dbs/trains/PNRdata.txt"), "1000000000");
    }
}

TEST(command_line, help_on_a_terminal_leaves_its_mode_alone) {
    temp_dir dir;
    pty_session s(std::vector<std::string>{RAILWAY_DESK, "--help"}, dir.str());
    ASSERT_TRUE(s.expect("Usage: railway-desk [OPTION]...")) << s.transcript();
    EXPECT_EQ(s.wait_exit(10s), 0);
    // Both modes can be absent, so each is asserted before it is dereferenced. The second is read
    // after the program has exited, so a mode left changed at exit would show.
    ASSERT_TRUE(s.initial_mode());
    const auto after = s.slave_mode();
    ASSERT_TRUE(after);
    EXPECT_EQ(describe_mode(*after), describe_mode(*s.initial_mode()));
    // The escape character begins the terminal's control sequences, so one search covers clearing,
    // colours and cursor moves.
    EXPECT_EQ(s.transcript().find('\x1b'), std::string::npos) << "no screen clearing or colours";
    EXPECT_TRUE(holds_nothing(dir.path()));
}

}  // namespace
}  // namespace railway::testing
