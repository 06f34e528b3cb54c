// The built programs on a real pseudo-terminal in an empty directory: what a user sees, what
// lands on disk, and the terminal as it was found.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>

#include "programs.hpp"
#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each step waits for the screen before typing, as a user would.
void step(pty_session& s, std::string_view wait_for, std::string_view type) {
    // A failed ASSERT leaves only this helper: the key is not typed, but the calling test goes on
    // to its next statement. The transcript in the message shows where the desk really stood.
    ASSERT_TRUE(s.expect(wait_for)) << "waiting for: " << wait_for << "\n--- seen:\n"
                                    << s.transcript();
    s.send(type);
}

// Leaves the session at the options with no choice made yet. It serves a fresh start and the
// return after a logout alike, since both show the banner first.
void to_options(pty_session& s, const program& p) {
    step(s, p.banner, " ");
    ASSERT_TRUE(s.expect(p.exit_line));
}

// Key '2' signs up, key '1' logs in; both take the same name, password and confirmation.
void enter_account(pty_session& s, const program& p, char key, std::string_view user,
                   std::string_view done) {
    // Starts from the banner, so the session must be freshly started or just logged out. The name
    // and password end with "\r" as the Enter key sends it, while the option and the confirmation
    // are single keys.
    to_options(s, p);
    s.send(std::string(1, key));
    step(s, "USERNAME : ", std::string(user) + "\r");
    step(s, "PASSWORD : ", "password1\r");
    step(s, "CONFIRM USERNAME & PASSWORD?", "y");
    ASSERT_TRUE(s.expect(done));
}

// Signing up also logs the new user in: callers go straight on to the main menu, with no log_in
// between.
void sign_up(pty_session& s, const program& p, std::string_view user) {
    enter_account(s, p, '2', user, "SIGNING UP");
}

void log_in(pty_session& s, const program& p, std::string_view user) {
    enter_account(s, p, '1', user, "LOGGING IN");
}

void log_out_and_exit(pty_session& s, const program& p) {
    // Needs the main menu on screen. Logout leads back to the banner, not out of the program, so
    // the options are passed once more before 3 ends the desk with status 0.
    step(s, "5. Logout", "5");
    to_options(s, p);
    s.send("3");
    ASSERT_TRUE(s.expect("THANK YOU FOR"));
    EXPECT_EQ(s.wait_exit(10s), 0);
}

class first_start : public ::testing::TestWithParam<program> {};

TEST_P(first_start, sign_up_log_out_log_in_and_exit) {
    const program& p = GetParam();
    temp_dir dir;
    pty_session s(p.path, dir.str());
    ASSERT_TRUE(s.expect("Directory created"));
    sign_up(s, p, "alice12");
    step(s, "5. Logout", "5");
    // The first login is typed by hand because enter_account expects success. After the wrong
    // password the desk asks for the username again by itself, so the second attempt does not go
    // back through the options.
    to_options(s, p);
    s.send("1");
    step(s, "USERNAME : ", "alice12\r");
    step(s, "PASSWORD : ", "wrongpass\r");
    step(s, "CONFIRM USERNAME & PASSWORD?", "y");
    ASSERT_TRUE(s.expect("WARNING : Wrong password. Retry."));
    step(s, "USERNAME : ", "alice12\r");
    step(s, "PASSWORD : ", "password1\r");
    // Capital Y here, small y elsewhere: the desk has to take both.
    step(s, "CONFIRM USERNAME & PASSWORD?", "Y");
    ASSERT_TRUE(s.expect("LOGGING IN"));
    ASSERT_TRUE(s.expect("WELCOME, alice12."));
    log_out_and_exit(s, p);

    // Covers the sign-up and both logins, as the transcript is read after the exit. The nine stars
    // match the nine characters of "password1", so typing is echoed, but masked.
    EXPECT_EQ(s.transcript().find("password1"), std::string::npos) << "a password is never shown";
    EXPECT_NE(s.transcript().find("*********"), std::string::npos);
    ASSERT_TRUE(s.initial_mode());
    const auto after = s.slave_mode();
    ASSERT_TRUE(after);
    EXPECT_EQ(describe_mode(*after), describe_mode(*s.initial_mode()));
    EXPECT_TRUE(s.transcript().ends_with("THANK YOU FOR\t\x1b[0m\r\n"))
        << "the farewell as it is, the colours reset, then one line end";

    const fs::path data = dir.path() / "railway dbs";
    // Nobody booked, so the counter still holds the first PNR to be given out and the twelve train
    // files hold zeros.
    EXPECT_EQ(read_text(data / "trains/PNRdata.txt"), "1000000000");
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(read_text(data / "trains" / ("t" + std::to_string(i) + ".txt")), "0 0 0 0 0\n");
    // An account without bookings is the bare password token, with no line end after it. Each
    // booking is then added as "\n" plus its fields, so whitespace inside the token would break
    // the format.
    const std::string token = read_text(data / "alice12.txt");
    EXPECT_TRUE(token.starts_with("$argon2id$"));
    EXPECT_EQ(token.find_first_of(" \t\r\n"), std::string::npos);
}

// The names follow the order of Values. A third program would also be called desk_q here, and
// gtest refuses duplicate names, so extend both together.
INSTANTIATE_TEST_SUITE_P(programs, first_start, ::testing::Values(desk, desk_q),
                         [](const auto& info) { return info.index == 0 ? "desk" : "desk_q"; });

TEST(booking_on_disk, survives_a_kill_and_shows_after_restart) {
    temp_dir dir;
    {
        pty_session s(desk.path, dir.str());
        sign_up(s, desk, "alice12");
        step(s, "5. Logout", "1");
        step(s, "3. Back to Menu", "1");
        step(s, "CHOICE : ", "4\r");
        // Types nothing: it waits for the destination list, so that 30 answers the second CHOICE
        // prompt and not the first.
        step(s, "Choose Destination.", "");
        step(s, "CHOICE : ", "30\r");
        step(s, "CHOOSE WHICH TRAIN TO BOOK.", "1");
        step(s, "PRESS Y TO CONFIRM BOOKING.", "y");
        step(s, "4. 2nd NON AC", "3");
        ASSERT_TRUE(s.expect("SUCCESSFULLY BOOKED."));
        ASSERT_TRUE(s.expect("5. Logout"));
        // SIGKILL cannot be caught, so nothing that Exit would save gets written. Waiting for the
        // menu first makes sure the booking was completed before the kill.
        s.kill(SIGKILL);
        EXPECT_EQ(s.wait_exit(5s), 128 + SIGKILL);
    }
    const fs::path data = dir.path() / "railway dbs";
    // The booking is in its account file; the counter holds a block of PNRs past it, and the
    // train's file, written at Exit, is rebuilt by the next start.
    EXPECT_TRUE(read_text(data / "alice12.txt").ends_with("\n1000000000 12684 3 29 3 1 c"));
    // Only a lower bound is checked, so the size of the block may change. The exact value is kept
    // to compare after the restart.
    const long long counter = std::stoll(read_text(data / "trains/PNRdata.txt"));
    EXPECT_GT(counter, 1000000000);
    EXPECT_EQ(read_text(data / "trains/t5.txt"), "0 0 0 0 0\n");

    {
        pty_session s(desk.path, dir.str());
        step(s, "NOTE : Repaired train 12684 (t5.txt) from the account files.", "");
        step(s, "Press any key to continue......", " ");
        log_in(s, desk, "alice12");
        step(s, "5. Logout", "3");
        ASSERT_TRUE(s.expect("PNR         : 1000000000"));
        step(s, "PRESS ANY KEY TO RETURN.", "\x1b");
        log_out_and_exit(s, desk);
    }
    // The booking was for class 3, so the third figure went from 0 to 1. In the booking line the
    // station choices 4 and 30 appear as 3 and 29, counted from zero.
    EXPECT_EQ(read_text(data / "trains/t5.txt"), "0 0 1 0 0\n");
    EXPECT_EQ(read_text(data / "trains/PNRdata.txt"), std::to_string(counter))
        << "a gap after the stop, never a PNR again";

    // A third start, after a regular Exit: the repair must have been saved, or the note would come
    // up again.
    pty_session s(desk.path, dir.str());
    log_in(s, desk, "alice12");
    log_out_and_exit(s, desk);
    EXPECT_EQ(s.transcript().find("NOTE : "), std::string::npos) << "nothing to repair after Exit";
}

// Seat 60 is the last one in 1st AC. annaaa1 takes it with PNR 1000000059, bennyb2 queues with
// 1000000060, and the cancellation must hand him the seat under the PNR he already has.
TEST(waiting_list, a_cancelled_seat_goes_to_the_passenger_waiting_for_it) {
    temp_dir dir;
    const fs::path data = dir.path() / "railway dbs";
    {
        // A directory where 59 seats of 1st AC on train 12674 are taken already.
        fs::create_directories(data / "trains");
        std::string filler = "$token";
        // Seats 1 to 59 get PNRs 1000000000 to 1000000058. The counter below is therefore
        // 1000000059 and the first figure of t0.txt is 59; if these disagreed, the start would
        // have something to repair.
        for (int seat = 1; seat <= 59; ++seat)
            filler += "\n" + std::to_string(1000000000 + seat - 1) + " 12674 2 9 1 " +
                      std::to_string(seat) + " c";
        write_text(data / "filler1.txt", filler);
        write_text(data / "trains/PNRdata.txt", "1000000059");
        write_text(data / "trains/t0.txt", "59 0 0 0 0\n");
        for (int i = 1; i < 12; ++i)
            write_text(data / "trains" / ("t" + std::to_string(i) + ".txt"), "0 0 0 0 0\n");
        // As the desk makes them, so that the start has nothing to narrow or say.
        fs::permissions(data, fs::perms::owner_all);
        fs::permissions(data / "trains", fs::perms::owner_all);
    }
    pty_session s(desk.path, dir.str());
    // Stops after the class is chosen, since the outcome differs: the first caller gets a seat,
    // the second is told that the compartment is full.
    auto book_first_ac_on_12674 = [&] {
        step(s, "5. Logout", "1");
        step(s, "3. Back to Menu", "2");
        step(s, "CHOOSE TRAIN : ", "1\r");
        step(s, "PRESS 1 TO VIEW ROUTE. 0 TO BOOK.", "0");
        step(s, "4. 2nd NON AC", "1");
    };
    sign_up(s, desk, "annaaa1");
    book_first_ac_on_12674();
    ASSERT_TRUE(s.expect("SUCCESSFULLY BOOKED."));
    step(s, "5. Logout", "5");
    sign_up(s, desk, "bennyb2");
    book_first_ac_on_12674();
    // Answering n keeps the request on the full 1st AC. The desk reports success for a place in
    // the queue too, so the seat itself is checked only after the cancellation.
    step(s, "PREFERRED COMPARTMENT NOT AVAILABLE.", "n");
    ASSERT_TRUE(s.expect("SUCCESSFULLY BOOKED."));
    step(s, "5. Logout", "5");
    log_in(s, desk, "annaaa1");
    step(s, "5. Logout", "2");
    step(s, "ENTER THE BOOKING THAT NEEDS TO BE CANCELLED : ", "1\r");
    step(s, "PRESS Y TO CONFIRM.", "y");
    ASSERT_TRUE(s.expect("SUCCESSFULLY CANCELLED BOOKING."));
    step(s, "5. Logout", "5");
    log_in(s, desk, "bennyb2");
    step(s, "5. Logout", "3");
    ASSERT_TRUE(s.expect("PNR         : 1000000060"));
    ASSERT_TRUE(s.expect("Seat no     : 60"));
    ASSERT_TRUE(s.expect("Status      : Confirmed"));
    step(s, "PRESS ANY KEY TO RETURN.", "k");
    log_out_and_exit(s, desk);

    // 59 filler seats plus the one passed on make 60, and the last figure, the number waiting, is
    // back to 0. Two PNRs were used, which moves the counter from 1000000059 to 1000000061.
    EXPECT_EQ(read_text(data / "trains/t0.txt"), "60 0 0 0 0\n");
    EXPECT_EQ(read_text(data / "trains/PNRdata.txt"), "1000000061");
    const auto before = snapshot_tree(data);
    pty_session again(desk.path, dir.str());
    to_options(again, desk);
    again.send("3");
    EXPECT_EQ(again.wait_exit(10s), 0);
    EXPECT_EQ(again.transcript().find("NOTE : "), std::string::npos) << again.transcript();
    EXPECT_EQ(snapshot_tree(data), before) << "the state files agree with the accounts";
}

TEST(one_desk_per_directory, a_second_desk_says_so_and_touches_nothing) {
    temp_dir dir;
    pty_session first(desk.path, dir.str());
    ASSERT_TRUE(first.expect(desk.banner));
    // Taken once the banner is up, when the first desk has made its directory and files, so that a
    // later difference can only come from a second desk.
    const auto before = snapshot_tree(dir.path());
    // Both programs are tried against the same running desk, as they must respect each other's
    // hold on the directory.
    for (const program* p : {&desk, &desk_q}) {
        pty_session second(p->path, dir.str());
        ASSERT_TRUE(second.expect("only one may run at a time"));
        EXPECT_EQ(second.wait_exit(10s), 1);
        EXPECT_EQ(snapshot_tree(dir.path()), before);
        EXPECT_EQ(describe_mode(*second.slave_mode()), describe_mode(*second.initial_mode()));
    }
    first.send(" 3");
    ASSERT_TRUE(first.expect("THANK YOU FOR"));
    EXPECT_EQ(first.wait_exit(10s), 0);
}

TEST(terminal_mode, is_restored_when_a_signal_ends_the_desk) {
    // Each signal gets a directory and terminal of its own. The desk is stopped at the banner,
    // where it has already changed the terminal mode, and the status follows the shell's 128 plus
    // signal number.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        temp_dir dir;
        pty_session s(desk.path, dir.str());
        ASSERT_TRUE(s.expect(desk.banner));
        s.kill(sig);
        EXPECT_EQ(s.wait_exit(10s), 128 + sig) << sig;
        EXPECT_EQ(describe_mode(*s.slave_mode()), describe_mode(*s.initial_mode())) << sig;
    }
}

TEST(end_of_input, ends_the_desk_as_exit_does) {
    temp_dir dir;
    // The desk's input is a pipe that ends just after login is chosen, while its output stays on
    // the terminal. A pipeline's status is that of its last command, so the 0 is the desk's own.
    pty_session s({"/bin/sh", "-c", std::string("printf '  1' | ") + RAILWAY_DESK}, dir.str());
    EXPECT_EQ(s.wait_exit(10s), 0);
    EXPECT_NE(s.transcript().find("THANK YOU FOR"), std::string::npos);
    EXPECT_EQ(read_text(dir.path() / "railway dbs/trains/PNRdata.txt"), "1000000000");
}

}  // namespace
}  // namespace railway::testing

namespace railway::testing {
namespace {

// As another user would meet it, without the power to read any file: root runs the desk with
// the capabilities that override file modes dropped.
std::vector<std::string> without_file_override(const char* program) {
    // Root passes over file modes, so a file with no permissions would still open and the test
    // would prove nothing. Capabilities taken out of the bounding set are not regained when the
    // desk is executed.
    if (::geteuid() != 0) return {program};
    return {"/usr/bin/setpriv", "--bounding-set", "-dac_override,-dac_read_search", program};
}

TEST(unreadable_account, the_start_says_which_and_changes_nothing) {
    if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv";
    temp_dir dir;
    const fs::path data = dir.path() / "railway dbs";
    fs::create_directories(data / "trains");
    fs::permissions(data, fs::perms::owner_all);
    fs::permissions(data / "trains", fs::perms::owner_all);
    // carol3 holds every 1st NON AC seat of 12684 (t5), and dora44 waits for one.
    std::string carol = "$token";
    // All 60 seats are taken under PNRs 1000000000 to 1000000059, and dora44 waits with
    // 1000000060, seat 0 and status w. If the unreadable file were taken for an empty one, the
    // seats would look free and she would be given one.
    for (int seat = 1; seat <= 60; ++seat)
        carol += "\n" + std::to_string(1000000000 + seat - 1) + " 12684 3 29 3 " +
                 std::to_string(seat) + " c";
    write_text(data / "carol3.txt", carol);
    write_text(data / "dora44.txt", "$token\n1000000060 12684 3 29 3 0 w");
    write_text(data / "trains/PNRdata.txt", "1000000061");
    for (int i = 0; i < 12; ++i)
        write_text(data / "trains" / ("t" + std::to_string(i) + ".txt"),
                   i == 5 ? "0 0 60 0 1\ndora44 1000000060\n" : "0 0 0 0 0\n");
    // Taken while every file can still be read: only root could read it afterwards.
    const auto before = snapshot_tree(data);
    fs::permissions(data / "carol3.txt", fs::perms::none);

    pty_session s(without_file_override(desk.path), dir.str());
    EXPECT_EQ(s.wait_exit(10s), 1);
    EXPECT_NE(s.transcript().find("Cannot read \"./railway dbs/carol3.txt\": Permission denied. "
                                  "Nothing was changed.\r\n"),
              std::string::npos)
        << s.transcript();
    EXPECT_EQ(s.transcript().find("WELCOME"), std::string::npos);
    // Readable again, so that the snapshot can take in this file too and compare its text with the
    // one from before.
    fs::permissions(data / "carol3.txt", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(snapshot_tree(data), before) << "nothing repaired, nothing given out";
}

}  // namespace
}  // namespace railway::testing
