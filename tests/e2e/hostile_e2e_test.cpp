// The desk on a real pseudo-terminal against a careless operator: the data directory moved,
// copied back or removed while a desk runs, a desk started with its output closed, and one
// started with core dumps allowed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Plays an operator at the built desk: wait for a piece of screen text, send the next keys, then
// look at the exit status and the files left on disk. The helpers chain by screen, so order
// matters: enter_account goes from the banner to the main menu, while booking and exiting both
// start from that menu. The directory tests snapshot the trees once every other desk is idle, so a
// later difference can only come from the desk under test.
constexpr const char* banner = "WELCOME TO TARVENO TRAIN RAILWAY SERVICE";
constexpr const char* lost_line =
    "The data directory \"./railway dbs\" was moved or removed while the desk ran; nothing "
    "more was written.";

// A failed ASSERT returns from this helper only, without sending the keys; the caller carries on
// with its next step. When a run shows a chain of these failures, the first one is the real cause.
void step(pty_session& s, std::string_view wait_for, std::string_view type) {
    ASSERT_TRUE(s.expect(wait_for)) << "waiting for: " << wait_for << "\n--- seen:\n"
                                    << s.transcript();
    s.send(type);
}

// Key '2' signs up, key '1' logs in; the desk is at its main menu afterwards.
void enter_account(pty_session& s, char key, std::string_view user) {
    step(s, banner, " ");
    step(s, "\r\n\t\t\t3. Exit", std::string(1, key));
    step(s, "USERNAME : ", std::string(user) + "\r");
    step(s, "PASSWORD : ", "password1\r");
    step(s, "CONFIRM USERNAME & PASSWORD?", "y");
    ASSERT_TRUE(s.expect("5. Logout"));
}

// The first train of the list, 1st AC.
void book_on_the_first_train(pty_session& s) {
    // Sent without waiting, so the caller must already have seen the main menu. The helper stops
    // after the compartment key and leaves the outcome to the caller, because one test expects a
    // booking here and others expect a desk that stops.
    s.send("1");
    step(s, "3. Back to Menu", "2");
    step(s, "CHOOSE TRAIN : ", "1\r");
    step(s, "PRESS 1 TO VIEW ROUTE. 0 TO BOOK.", "0");
    step(s, "4. 2nd NON AC", "1");
}

void exit_from_the_main_menu(pty_session& s) {
    s.send("5");
    step(s, banner, " ");
    // Key 5 only logs out; the program ends from the front menu, which comes after the banner
    // again.
    step(s, "\r\n\t\t\t3. Exit", "3");
    EXPECT_EQ(s.wait_exit(10s), 0);
}

// How many account files under the directories hold a booking with this PNR.
int holders_of(const std::string& pnr, std::initializer_list<fs::path> dirs) {
    // Counts files, not bookings: a file naming the PNR twice adds one. The newline before and the
    // space after make the PNR a whole first field, so 1000000000 is not found inside 11000000000.
    // The iterator does not go into subdirectories, so the train files are not searched.
    int n = 0;
    for (const fs::path& d : dirs)
        for (const auto& e : fs::directory_iterator(d))
            if (e.is_regular_file() &&
                read_text(e.path()).find("\n" + pnr + " ") != std::string::npos)
                ++n;
    return n;
}

TEST(directory_lock, a_desk_whose_directory_is_moved_aside_and_copied_back_writes_nothing_more) {
    temp_dir dir;
    const fs::path data = dir.path() / "railway dbs";
    const fs::path moved = dir.path() / "moved aside";
    pty_session first(RAILWAY_DESK, dir.str());
    enter_account(first, '2', "alice12");
    // A rename keeps the same directory under a new name, while the copy is made of new files.
    // From here the path the first desk was started on leads to the copy, not to the directory it
    // opened.
    fs::rename(data, moved);
    fs::copy(moved, data, fs::copy_options::recursive);

    // The lock went with the directory: a desk on it under another name is refused...
    temp_dir other;
    // The link carries the name a desk looks for in its working directory, so this desk reaches
    // the moved directory by another path.
    fs::create_directory_symlink(moved, other.path() / "railway dbs");
    {
        pty_session refused(RAILWAY_DESK, other.str());
        ASSERT_TRUE(refused.expect("only one may run at a time")) << refused.transcript();
        EXPECT_EQ(refused.wait_exit(10s), 1);
    }
    // ...and the copy is free for a desk of its own.
    pty_session second(RAILWAY_DESK, dir.str());
    ASSERT_TRUE(second.expect(banner)) << second.transcript();

    // Taken after the second desk has shown its banner, so whatever it wrote while starting is
    // already in the snapshots. It then sits waiting for a key while the first desk tries to book.
    const auto moved_before = snapshot_tree(moved);
    const auto copy_before = snapshot_tree(data);
    book_on_the_first_train(first);
    ASSERT_TRUE(first.expect("NOTHING WAS BOOKED.")) << first.transcript();
    ASSERT_TRUE(first.expect(lost_line)) << first.transcript();
    EXPECT_EQ(first.wait_exit(10s), 1);
    EXPECT_EQ(first.transcript().find("\t\t\t THANK YOU FOR\t"), std::string::npos)
        << "the desk ended as if Exit had saved";
    EXPECT_EQ(snapshot_tree(moved), moved_before);
    EXPECT_EQ(snapshot_tree(data), copy_before);

    // The space leaves the banner and 1 logs in. No sign-up is needed: alice12 was made before the
    // copy, so the copy holds the account too.
    second.send(" 1");
    step(second, "USERNAME : ", "alice12\r");
    step(second, "PASSWORD : ", "password1\r");
    step(second, "CONFIRM USERNAME & PASSWORD?", "y");
    ASSERT_TRUE(second.expect("5. Logout"));
    book_on_the_first_train(second);
    ASSERT_TRUE(second.expect("SUCCESSFULLY BOOKED.")) << second.transcript();
    ASSERT_TRUE(second.expect("5. Logout"));
    exit_from_the_main_menu(second);
    // The refused booking used up no PNR, so the second desk gets 1000000000 and one file in the
    // two trees holds it. The counter moves to 1000000001 in the copy and stays at 1000000000 in
    // the moved directory.
    EXPECT_EQ(holders_of("1000000000", {data, moved}), 1) << "a PNR was given out twice";
    EXPECT_EQ(read_text(data / "trains/PNRdata.txt"), "1000000001");
    EXPECT_EQ(read_text(moved / "trains/PNRdata.txt"), "1000000000");
}

TEST(directory_lock, a_desk_whose_directory_is_removed_stops_at_its_next_write) {
    temp_dir dir;
    const fs::path data = dir.path() / "railway dbs";
    pty_session first(RAILWAY_DESK, dir.str());
    enter_account(first, '2', "alice12");
    fs::remove_all(data);

    // The new desk makes a fresh directory at the very path the first desk uses. A write that went
    // by path alone would now succeed in the wrong directory, which is the case tested here.
    pty_session second(RAILWAY_DESK, dir.str());
    ASSERT_TRUE(second.expect("Directory created")) << second.transcript();
    ASSERT_TRUE(second.expect(banner));
    const auto fresh = snapshot_tree(data);

    book_on_the_first_train(first);
    ASSERT_TRUE(first.expect(lost_line)) << first.transcript();
    EXPECT_EQ(first.wait_exit(10s), 1);
    EXPECT_EQ(snapshot_tree(data), fresh) << "the first desk wrote into the second's directory";
    // The account was signed up in the removed directory, so this file could only come from the
    // first desk.
    EXPECT_FALSE(fs::exists(data / "alice12.txt"));

    second.send(" 3");
    EXPECT_EQ(second.wait_exit(10s), 0);
}

// A start on a directory where someone has put a link or a FIFO: it never blocks, never
// follows the link, and says what it did in one line.
TEST(hostile_start, a_linked_trains_directory_is_refused_in_one_line) {
    temp_dir dir;
    const fs::path data = dir.path() / "railway dbs";
    fs::create_directories(data);
    fs::create_directory(dir.path() / "elsewhere");
    fs::create_directory_symlink(dir.path() / "elsewhere", data / "trains");
    pty_session s(RAILWAY_DESK, dir.str());
    EXPECT_EQ(s.wait_exit(10s), 1);
    // The message must be the very first output, ahead of any banner or screen clearing.
    EXPECT_TRUE(s.transcript().starts_with("Cannot use \"./railway dbs/trains\": "))
        << s.transcript();
    EXPECT_EQ(s.transcript().find(banner), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
}

TEST(hostile_start, a_fifo_in_place_of_a_train_file_is_rebuilt_without_waiting) {
    temp_dir dir;
    const fs::path data = dir.path() / "railway dbs";
    {
        // A normal run builds a complete data directory; it must have exited before one of its
        // files is swapped.
        pty_session fresh(RAILWAY_DESK, dir.str());
        step(fresh, banner, " 3");
        ASSERT_EQ(fresh.wait_exit(10s), 0);
    }
    fs::remove(data / "trains/t3.txt");
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so a plain open would hang the start.
    ASSERT_EQ(::mkfifo((data / "trains/t3.txt").c_str(), 0600), 0);
    pty_session s(RAILWAY_DESK, dir.str());
    ASSERT_TRUE(s.expect("NOTE : Repaired train 12680 (t3.txt) from the account files."))
        << s.transcript();
    step(s, "Press any key to continue......", " ");
    step(s, banner, " 3");
    EXPECT_EQ(s.wait_exit(10s), 0);
    // symlink_status does not follow links, so a link to a regular file would fail here as well.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "trains/t3.txt")));
    EXPECT_EQ(read_text(data / "trains/t3.txt"), "0 0 0 0 0\n");
}

// The desk's output goes to /dev/null, not into the first file it opens.
TEST(closed_output, no_file_of_the_desk_receives_screen_text) {
    for (const char* closing : {">&-", ">&- 2>&-"}) {
        temp_dir dir;
        const fs::path data = dir.path() / "railway dbs";
        pty_session s({"/bin/sh", "-c", std::string("exec ") + RAILWAY_DESK + " " + closing},
                      dir.str());
        const auto wait_for = [&](const fs::path& p) {
            for (int i = 0; i < 1000 && !fs::exists(p); ++i) std::this_thread::sleep_for(10ms);
            return fs::exists(p);
        };
        ASSERT_TRUE(wait_for(data / "trains/t11.txt")) << closing;
        s.send(" 2alice12\rpassword1\ry");
        ASSERT_TRUE(wait_for(data / "alice12.txt")) << closing;
        // A desk is not dumpable: only root may look at its descriptors. Without root, what
        // the files hold below is the whole check.
        if (::geteuid() == 0) {
            const std::string fd_dir = "/proc/" + std::to_string(s.pid()) + "/fd/";
            EXPECT_EQ(fs::read_symlink(fd_dir + "1"), "/dev/null") << closing;
            if (std::string_view(closing).find("2>&-") != std::string_view::npos) {
                EXPECT_EQ(fs::read_symlink(fd_dir + "2"), "/dev/null") << closing;
            }
        }
        s.send("5 3");
        EXPECT_EQ(s.wait_exit(20s), 0) << closing;

        for (const auto& [name, text] : snapshot_tree(data)) {
            EXPECT_EQ(text.find("TARVENO"), std::string::npos) << closing << " " << name;
            EXPECT_EQ(text.find("\x1b["), std::string::npos) << closing << " " << name;
        }
        EXPECT_EQ(read_text(data / "trains/PNRdata.txt"), "1000000000") << closing;
        EXPECT_TRUE(read_text(data / "alice12.txt").starts_with("$argon2id$")) << closing;
    }
}

// The soft and hard core limits of a running process, as /proc shows them.
std::string core_limits_of(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);) {
        if (!line.starts_with("Max core file size")) continue;
        std::istringstream fields(line.substr(std::string_view("Max core file size").size()));
        std::string soft, hard;
        fields >> soft >> hard;
        return soft + " " + hard;
    }
    return "not shown";
}

// Started with core dumps allowed (ASan told to leave the limit as it finds it), the desk
// allows none: Ctrl-\ while a password is typed ends it with no core holding the password.
TEST(core_dumps, a_desk_started_with_no_core_limit_sets_one_of_zero_and_leaves_no_core) {
    temp_dir dir;
    pty_session s({"/bin/sh", "-c",
                   "ulimit -H -c unlimited 2>/dev/null; ulimit -S -c unlimited || exit 77; "
                   "ASAN_OPTIONS=disable_coredump=0 exec \"$1\"",
                   "sh", RAILWAY_DESK},
                  dir.str());
    if (!s.expect(banner)) {
        if (s.wait_exit(5s) == 77) GTEST_SKIP() << "core dumps cannot be allowed here";
        FAIL() << s.transcript();
    }
    s.send(" ");
    step(s, "\r\n\t\t\t3. Exit", "2");
    step(s, "USERNAME : ", "alice12\r");
    step(s, "PASSWORD : ", "secret9");
    EXPECT_EQ(core_limits_of(s.pid()), "0 0");
    s.send("\x1c");  // Ctrl-\ (SIGQUIT)
    EXPECT_EQ(s.wait_exit(60s), 128 + SIGQUIT);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(e.path().filename().string().starts_with("core")) << e.path();
}

}  // namespace
}  // namespace railway::testing
