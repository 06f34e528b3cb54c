// The desk as the job of a shell with job control: stopped with Ctrl-Z, moved to the
// background, killed there, and continued after the window or the terminal's mode was changed
// while it was stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <string>
#include <vector>

#include "programs.hpp"
#include "support/pty_session.hpp"
#include "support/pty_steps.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view page_prompt = "Press any key to continue . . . ";

// The shell runs the desk as its job, says how the job came back to it, then does the rest.
std::vector<std::string> job_shell(const char* shell, const std::string& after_stop) {
    return {shell, "-c", "set -m; \"$1\"; echo \"job stopped: $?\"; " + after_stop, shell,
            desk.path};
}

const std::string stopped = "job stopped: " + std::to_string(128 + SIGTSTP);

TEST(job_control, a_window_resized_while_the_desk_was_stopped_is_measured_again) {
    temp_dir dir;
    // 60 files and the data folder: 62 lines with the count, pages of 49 on 50 rows.
    for (int i = 0; i < 60; ++i) write_text(dir.path() / ("f" + std::to_string(10 + i)), "");
    pty_session s(job_shell("/bin/sh", "read line; fg"), dir.str());
    ASSERT_TRUE(typed_after(s, "               0 f58\r\n" + std::string(page_prompt), "\x1a"));
    ASSERT_TRUE(s.expect(stopped)) << s.transcript();
    // Only the shell, in front now, hears of the new size.
    ASSERT_TRUE(s.resize(11, 80));
    s.send("\n");
    ASSERT_TRUE(s.expect(page_prompt)) << "the page drawn again\n" << s.transcript();
    const std::size_t redrawn = s.transcript().size();
    s.send(" ");
    ASSERT_TRUE(s.expect(page_prompt)) << s.transcript();
    EXPECT_EQ(s.transcript().substr(redrawn),
              "\r\n               0 f59\r\n               0 f60\r\n               0 f61\r\n"
              "               0 f62\r\n               0 f63\r\n               0 f64\r\n"
              "               0 f65\r\n               0 f66\r\n               0 f67\r\n"
              "               0 f68\r\n" +
                  std::string(page_prompt))
        << "ten lines for the window of 11 rows it was continued in";
    s.send(" ");
    ASSERT_TRUE(typed_after(s, desk.banner, " "));
    ASSERT_TRUE(typed_after(s, desk.exit_line, "3"));
    EXPECT_EQ(s.wait_exit(10s), 0);
    EXPECT_EQ(describe_mode(*s.slave_mode()), describe_mode(*s.initial_mode()));
}

TEST(job_control, kill_ends_a_stopped_desk_at_once_and_frees_its_directory) {
    temp_dir dir;
    // bash continues a stopped job that it sends SIGTERM. Within five seconds the desk is to
    // be gone; a new desk then starts on the same directory.
    pty_session s(job_shell("/bin/bash",
                            "pid=$(jobs -p %1); kill %1; for i in $(seq 100); do "
                            "kill -0 $pid 2>/dev/null || break; sleep 0.05; done; "
                            "kill -0 $pid 2>/dev/null && echo 'still there' || echo gone; "
                            "exec \"$1\""),
                  dir.str());
    ASSERT_TRUE(typed_after(s, desk.banner, " "));
    ASSERT_TRUE(typed_after(s, desk.exit_line, "\x1a"));
    ASSERT_TRUE(s.expect(stopped)) << s.transcript();
    ASSERT_TRUE(s.expect("gone\r\n", 10s)) << s.transcript();
    ASSERT_TRUE(typed_after(s, desk.banner, " ")) << "the directory's lock went with the desk";
    ASSERT_TRUE(typed_after(s, desk.exit_line, "3"));
    EXPECT_EQ(s.wait_exit(10s), 0);
    EXPECT_EQ(s.transcript().find("only one may run at a time"), std::string::npos);
    EXPECT_EQ(describe_mode(*s.slave_mode()), describe_mode(*s.initial_mode()));
}

TEST(job_control, a_desk_continued_in_the_background_stops_before_it_draws) {
    temp_dir dir;
    pty_session s(job_shell("/bin/bash", "bg; sleep 2; jobs; echo \"shell here\"; read line; fg"),
                  dir.str());
    ASSERT_TRUE(typed_after(s, desk.banner, " "));
    ASSERT_TRUE(typed_after(s, desk.exit_line, "x"));
    // Stopped inside the pause after the warning; it ends while the desk is in the background.
    ASSERT_TRUE(typed_after(s, "INVALID INPUT", "\x1a"));
    ASSERT_TRUE(s.expect(stopped)) << s.transcript();
    const std::size_t given_back = s.transcript().size();
    ASSERT_TRUE(s.expect("shell here")) << s.transcript();
    const std::string in_background = s.transcript().substr(given_back);
    EXPECT_EQ(in_background.find("CHOOSE YOUR OPTION"), std::string::npos)
        << "drawn over the shell:\n"
        << in_background;
    EXPECT_EQ(in_background.find('\x1b'), std::string::npos) << in_background;
    EXPECT_NE(in_background.find("Stopped"), std::string::npos) << "stopped at its next write\n"
                                                                << in_background;
    s.send("\n");
    ASSERT_TRUE(typed_after(s, desk.exit_line, "3")) << "the options, drawn in front";
    ASSERT_TRUE(s.expect("THANK YOU FOR"));
    EXPECT_EQ(s.wait_exit(10s), 0);
    EXPECT_EQ(describe_mode(*s.slave_mode()), describe_mode(*s.initial_mode()));
}

TEST(job_control, the_mode_set_while_the_desk_was_stopped_is_the_one_left_at_its_end) {
    temp_dir dir;
    pty_session s(job_shell("/bin/sh", "read line; fg"), dir.str());
    ASSERT_TRUE(typed_after(s, desk.banner, " "));
    ASSERT_TRUE(typed_after(s, desk.exit_line, "\x1a"));
    ASSERT_TRUE(s.expect(stopped)) << s.transcript();
    // What `stty -ixon erase ^H` at the shell's prompt would do.
    termios changed = *s.initial_mode();
    changed.c_iflag &= ~static_cast<tcflag_t>(IXON);
    changed.c_cc[VERASE] = '\b';
    ASSERT_TRUE(s.set_slave_mode(changed));
    s.send("\n");
    ASSERT_TRUE(s.expect(desk.exit_line)) << s.transcript();
    const auto held = s.slave_mode();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->c_lflag & (ICANON | ECHO), 0u) << "the desk's own mode again";
    EXPECT_EQ(held->c_iflag & IXON, 0u) << "made from the shell's mode of now";
    s.send("3");
    ASSERT_TRUE(s.expect("THANK YOU FOR"));
    EXPECT_EQ(s.wait_exit(10s), 0);
    EXPECT_EQ(describe_mode(*s.slave_mode()), describe_mode(changed));
}

}  // namespace
}  // namespace railway::testing
