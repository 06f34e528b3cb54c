// The offline check of a data directory: what an operator runs on a restored backup. It
// reports every broken rule, one line each, exits 1 when there is one and 0 when none, and
// changes nothing, not even with a desk running on the directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/captured_run.hpp"
#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// alice1 on seat 1 of 12674's 1st AC, bobby22 on seat 2: a directory that keeps every rule.
void write_sound_dir(const fs::path& data) {
    fs::create_directories(data / "trains");
    fs::permissions(data, fs::perms::owner_all);
    fs::permissions(data / "trains", fs::perms::owner_all);
    write_text(data / "alice1.txt", "$tok\n1000000000 12674 2 9 1 1 c");
    write_text(data / "bobby22.txt", "$tok\n1000000001 12674 2 9 1 2 c");
    write_text(data / "trains/PNRdata.txt", "1000000002");
    for (int i = 0; i < 12; ++i)
        write_text(data / "trains" / ("t" + std::to_string(i) + ".txt"),
                   i == 0 ? "2 0 0 0 0\n" : "0 0 0 0 0\n");
}

TEST(offline_check, a_sound_directory_passes_and_a_broken_one_is_reported_line_by_line) {
    temp_dir dir;
    const fs::path data = dir.path() / "railway dbs";
    write_sound_dir(data);
    const captured_run sound = run_captured({RAILWAY_DESK, "--check"}, dir.str());
    EXPECT_EQ(sound.status, 0) << sound.out << sound.err;
    EXPECT_EQ(sound.out, "No problem found in \"./railway dbs\".\n");

    // bobby22 now holds alice1's seat, and the counter file is behind.
    write_text(data / "bobby22.txt", "$tok\n1000000001 12674 2 9 1 1 c");
    write_text(data / "trains/PNRdata.txt", "1000000001");
    const auto before = snapshot_tree(data);
    const captured_run broken = run_captured({RAILWAY_DESK_Q, "--check"}, dir.str());
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out,
              "Two confirmed bookings hold train, compartment and seat 12674 1 1.\n"
              "PNR 1000000001 is not below the counter 1000000001.\n")
        << broken.out;
    EXPECT_EQ(snapshot_tree(data), before) << "the check changes nothing";
}

TEST(offline_check, a_line_that_is_no_booking_is_reported_and_hides_nothing_after_it) {
    temp_dir dir;
    const fs::path data = dir.path() / "railway dbs";
    write_sound_dir(data);
    write_text(data / "alice1.txt",
               "$tok\n1000000000 12674 2 9 1 1 c\n99999999999999999999 12674 2 9 1 2 c"
               "\n1000000002 12684 3 14 3 1 c");
    write_text(data / "trains/PNRdata.txt", "1000000003");
    write_text(data / "trains/t5.txt", "0 0 1 0 0\n");
    const auto before = snapshot_tree(data);
    const captured_run run = run_captured({RAILWAY_DESK, "--check"}, dir.str());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "The account file of alice1 holds a line that is no booking: "
              "\"99999999999999999999 12674 2 9 1 2 c\".\n");
    EXPECT_EQ(snapshot_tree(data), before) << "the check changes nothing";
}

TEST(offline_check, runs_beside_a_desk_and_reports_a_missing_directory) {
    temp_dir dir;
    const captured_run none = run_captured({RAILWAY_DESK, "--check"}, dir.str());
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "Cannot read \"./railway dbs\": No such file or directory.\n");
    EXPECT_FALSE(fs::exists(dir.path() / "railway dbs")) << "nothing made";

    write_sound_dir(dir.path() / "railway dbs");
    pty_session desk(RAILWAY_DESK, dir.str());
    ASSERT_TRUE(desk.expect("WELCOME TO"));
    const captured_run beside = run_captured({RAILWAY_DESK, "--check"}, dir.str());
    EXPECT_EQ(beside.status, 0) << beside.out;
    desk.send(" 3");
    EXPECT_EQ(desk.wait_exit(10s), 0);
}

}  // namespace
}  // namespace railway::testing
