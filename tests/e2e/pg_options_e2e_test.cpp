// The programs with a database: the refusal of a server that is not there, RAILWAY_DATABASE in
// place of the option, and a data directory moved into a database and out again through the
// program's own --import and --export.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <map>

#include "support/pg_scratch.hpp"
#include "support/pty_session.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Waits for a screen, then types; an empty type only waits. A failed ASSERT returns from this
// function alone: the keys are not sent, the failure is recorded, and the caller goes on to its
// next line.
void step(pty_session& s, std::string_view wait_for, std::string_view type) {
    ASSERT_TRUE(s.expect(wait_for, 20s)) << "waiting for: " << wait_for << "\n--- seen:\n"
                                         << s.transcript();
    s.send(type);
}

// From the banner: sign up, book Hinigaran to Zaraga in 1st NON AC, log out and Exit.
void sign_up_book_and_exit(pty_session& s, const std::string& user) {
    step(s, "Press any to continue", " ");
    step(s, "3. Exit", "2");
    step(s, "USERNAME : ", user + "\r");
    step(s, "PASSWORD : ", "password1\r");
    step(s, "CONFIRM USERNAME & PASSWORD?", "y");
    step(s, "5. Logout", "1");
    step(s, "3. Back to Menu", "1");
    // Stations are typed as numbers and ended with Enter, 4 for Hinigaran and 30 for Zaraga, while
    // the menus around them take a single key.
    step(s, "CHOICE : ", "4\r");
    step(s, "CHOICE : ", "30\r");
    step(s, "CHOOSE WHICH TRAIN TO BOOK.", "1");
    step(s, "PRESS Y TO CONFIRM BOOKING.", "y");
    // The last option is waited for, so the whole menu is drawn before 3 picks 1st NON AC.
    step(s, "4. 2nd NON AC", "3");
    step(s, "SUCCESSFULLY BOOKED.", "");
    step(s, "5. Logout", "5");
    step(s, "Press any to continue", " ");
    step(s, "3. Exit", "3");
    ASSERT_TRUE(s.expect("THANK YOU FOR"));
}

TEST(pg_options, a_server_that_is_not_there_is_one_line_and_status_1) {
    const temp_dir work;
    // libpq takes a host that begins with a slash as the directory of a Unix socket. The new
    // temporary directory has no socket in it, so the connection fails without any server being
    // needed.
    pty_session s({RAILWAY_DESK, "--database",
                   "host=" + work.str() + " port=5999 dbname=railway password=hunter2secret"},
                  work.str());
    EXPECT_EQ(s.wait_exit(20s), 1);
    const std::string seen = s.transcript();
    EXPECT_NE(seen.find("Cannot connect to the database railway on host " + work.str() +
                        " port 5999: connection to server on socket"),
              std::string::npos)
        << seen;
    EXPECT_NE(seen.find("Is the server running locally and accepting connections on that socket?"),
              std::string::npos)
        << "libpq's hint is kept: " << seen;
    EXPECT_EQ(seen.find("hunter2secret"), std::string::npos) << seen;
    // A desk that cannot reach its database must not fall back to the files in its working
    // directory.
    EXPECT_FALSE(fs::exists(work.path() / "railway dbs"));
}

TEST(pg_options, a_move_without_a_database_or_both_ways_at_once_is_a_usage_error) {
    const temp_dir work;
    // The first case relies on RAILWAY_DATABASE being unset here, as the variable would supply the
    // missing database. The last two give --check on either side of the move, so the order of the
    // options must not matter.
    const std::pair<std::vector<std::string>, const char*> table[] = {
        {{RAILWAY_DESK, "--import", "railway dbs"},
         "--import and --export need --database CONNINFO or RAILWAY_DATABASE"},
        {{RAILWAY_DESK, "--database", "dbname=x", "--import", "a", "--export", "b"},
         "--import and --export cannot be used together"},
        {{RAILWAY_DESK, "--database", "dbname=x", "--check", "--import", "a"},
         "--check cannot be used with --import or --export"},
        {{RAILWAY_DESK, "--export", "b", "--check", "--database", "dbname=x"},
         "--check cannot be used with --import or --export"},
    };
    for (const auto& [argv, says] : table) {
        pty_session s(argv, work.str());
        // Status 2 sets a wrong command line apart from the 1 given when a well-formed request
        // fails.
        EXPECT_EQ(s.wait_exit(20s), 2) << says;
        EXPECT_NE(s.transcript().find(std::string("railway-desk: ") + says), std::string::npos)
            << s.transcript();
        EXPECT_NE(s.transcript().find("Usage: railway-desk [OPTION]..."), std::string::npos);
    }
    // The arguments are refused before anything is made, so not even the data directory appears.
    EXPECT_TRUE(fs::is_empty(work.path()));
}

TEST(pg_options, check_reads_the_database_and_names_it_without_its_string) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    const temp_dir work;
    const std::string conninfo = db.conninfo() + " password=hunter2secret";
    {
        pty_session first({RAILWAY_DESK, "--database", conninfo}, work.str());
        // A normal start makes the tables, which --check does not do for itself. The note shows
        // that they are there, and the desk can then be killed without going through its menus.
        step(first, "Made the railway tables", "");
        first.kill(SIGKILL);
        (void)first.wait_exit(20s);
    }
    pty_session s({RAILWAY_DESK, "--check", "--database", conninfo}, work.str());
    EXPECT_EQ(s.wait_exit(20s), 0) << s.transcript();
    EXPECT_NE(s.transcript().find("No problem found in \"the database " + db.name() + " on host "),
              std::string::npos)
        << s.transcript();
    EXPECT_EQ(s.transcript().find("hunter2secret"), std::string::npos);

    // The account comes first so that the booking has a user. Its PNR, 2000000000, is above the
    // counter of 1000000000 in the new tables, and a counter that low could later reach a number
    // already given out.
    db.sql("INSERT INTO accounts VALUES ('alice123', 'tok')");
    db.sql("INSERT INTO bookings VALUES (2000000000, 'alice123', 12674, 2, 9, 1, 1, 'c')");
    pty_session broken({RAILWAY_DESK, "--check", "--database", conninfo}, work.str());
    EXPECT_EQ(broken.wait_exit(20s), 1);
    EXPECT_NE(broken.transcript().find("PNR 2000000000 is not below the counter 1000000000."),
              std::string::npos)
        << broken.transcript();
}

TEST(pg_options, railway_database_stands_in_for_the_option) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    const temp_dir work;
    ::setenv("RAILWAY_DATABASE", db.conninfo().c_str(), 1);
    // The desk gets the variable from the environment it is started with, so it can be unset again
    // as soon as the session exists.
    pty_session s(RAILWAY_DESK, work.str());
    ::unsetenv("RAILWAY_DATABASE");
    step(s, "Made the railway tables in the database " + db.name(), "");
    // On new tables the note waits for a key of its own, before the banner that
    // sign_up_book_and_exit begins with.
    step(s, "Press any key to continue", " ");
    sign_up_book_and_exit(s, "alice123");
    EXPECT_EQ(s.wait_exit(20s), 0);
    // The first booking in a new database takes the counter's starting value as its PNR.
    EXPECT_EQ(
        db.sql("SELECT pnr, seat, status FROM bookings WHERE user_name = 'alice123'").integer(0, 0),
        1000000000);
    EXPECT_FALSE(fs::exists(work.path() / "railway dbs")) << "no files beside the database";
}

TEST(pg_options, a_directory_moved_in_and_out_by_the_program_is_the_same) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    const temp_dir text;
    {
        // Started without a database, the desk keeps its data in files below the working
        // directory, which gives the import a real directory with one account and one booking.
        pty_session s(RAILWAY_DESK, text.str());
        sign_up_book_and_exit(s, "alice123");
        // The desk has to be gone before the import reads its directory, so that the files are
        // final and no longer in use.
        ASSERT_EQ(s.wait_exit(20s), 0);
    }
    const fs::path source = text.path() / "railway dbs";
    {
        pty_session in({RAILWAY_DESK, "--database", db.conninfo(), "--import", source.string()},
                       text.str());
        EXPECT_EQ(in.wait_exit(20s), 0) << in.transcript();
        EXPECT_NE(in.transcript().find("Accounts: 1 of 1"), std::string::npos) << in.transcript();
        EXPECT_NE(in.transcript().find("Imported 1 accounts and 1 bookings (0 waiting)"),
                  std::string::npos)
            << in.transcript();
    }
    const fs::path back = text.path() / "exported";
    {
        pty_session out({RAILWAY_DESK, "--database", db.conninfo(), "--export", back.string()},
                        text.str());
        EXPECT_EQ(out.wait_exit(20s), 0) << out.transcript();
        EXPECT_NE(out.transcript().find("Exported 1 accounts and 1 bookings"), std::string::npos);
    }
    // The export is compared with the source as a whole tree, so data lost or altered on either
    // way through the database shows up here.
    EXPECT_EQ(snapshot_tree(back), snapshot_tree(source));
    {
        // The same import a second time is refused, because the database is no longer empty.
        pty_session again({RAILWAY_DESK, "--database", db.conninfo(), "--import", source.string()},
                          text.str());
        EXPECT_EQ(again.wait_exit(20s), 1);
        EXPECT_NE(again.transcript().find("holds railway data already"), std::string::npos);
    }
}

// An empty connection string leaves everything to libpq's environment, as for psql.
TEST(pg_options, an_empty_database_option_takes_the_server_from_the_environment) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    const temp_dir work;
    // PGHOST takes the host alone, so the text from " port " on is cut off. Without that part find
    // gives npos and substr keeps the whole string.
    const std::string host = server_host().substr(0, server_host().find(" port "));
    ::setenv("PGHOST", host.c_str(), 1);
    ::setenv("PGDATABASE", db.name().c_str(), 1);
    ::setenv("PGUSER", "railway_test", 1);
    // The empty string still counts as a database given; without the option the check would be of
    // the files.
    pty_session s({RAILWAY_DESK, "--check", "--database", ""}, work.str());
    ::unsetenv("PGHOST");
    ::unsetenv("PGDATABASE");
    ::unsetenv("PGUSER");
    // The scratch database has no tables yet, so status 1 is expected. The message proves the
    // connection was made from the environment, since it names the database and host set there,
    // with libpq's default port 5432.
    EXPECT_EQ(s.wait_exit(20s), 1) << s.transcript();
    EXPECT_NE(s.transcript().find("There are no railway tables in the database " + db.name() +
                                  " on host " + host + " port 5432."),
              std::string::npos)
        << s.transcript();
}

// What other users of the machine read with ps: the command line, with the password wiped.
TEST(pg_options, the_password_is_wiped_from_the_command_line) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    const temp_dir work;
    // The string can be an argument of its own or the tail of --database=, and the wiping has to
    // find the password in both.
    const std::string forms[] = {"--database", "--database="};
    for (const std::string& form : forms) {
        const std::string conninfo = db.conninfo() + " password=hunter2secret";
        std::vector<std::string> argv = {RAILWAY_DESK, form, conninfo};
        if (form.ends_with('=')) argv = {RAILWAY_DESK, form + conninfo};
        pty_session s(argv, work.str());
        // The first desk makes the tables and stops at the note, "Press any key to continue"; the
        // second finds them and shows the banner, "Press any to continue". The shared beginning
        // fits both, and by then the command line has been wiped.
        ASSERT_TRUE(s.expect("Press any", 20s)) << s.transcript();
        // The kernel separates the arguments in this file with NUL bytes, so it is searched as a
        // std::string, which does not end at the first of them.
        const std::string cmdline = read_text("/proc/" + std::to_string(s.pid()) + "/cmdline");
        EXPECT_EQ(cmdline.find("hunter2secret"), std::string::npos) << cmdline;
        // The password is overwritten in place and keeps its length: thirteen x for the thirteen
        // characters of hunter2secret.
        EXPECT_NE(cmdline.find("password=xxxxxxxxxxxxx"), std::string::npos) << cmdline;
        EXPECT_NE(cmdline.find("dbname=" + db.name()), std::string::npos)
            << "the rest stays, to tell the desks apart";
        s.kill(SIGKILL);
        (void)s.wait_exit(20s);
    }
}

// The one line for a database that does not hold the railway's tables, from both moves' and
// the check's side, and a failed export names the directory asked for, not its partial name.
TEST(pg_options, a_failed_export_says_why_and_names_the_directory_asked_for) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    const temp_dir work;
    {
        pty_session first({RAILWAY_DESK, "--database", db.conninfo()}, work.str());
        ASSERT_TRUE(first.expect("Made the railway tables", 20s)) << first.transcript();
        first.kill(SIGKILL);
        (void)first.wait_exit(20s);
    }
    // The parent directory does not exist, so the export fails when it tries to make its own.
    const std::string out = (work.path() / "missing" / "out").string();
    pty_session s({RAILWAY_DESK, "--database", db.conninfo(), "--export", out}, work.str());
    EXPECT_EQ(s.wait_exit(20s), 1);
    EXPECT_NE(s.transcript().find("Nothing was exported: " + out +
                                  " could not be made: No such file or directory."),
              std::string::npos)
        << s.transcript();
    EXPECT_EQ(s.transcript().find(".partial-"), std::string::npos) << s.transcript();
}

// Ctrl-C in the middle of an export: the partial directory goes, then the signal ends it.
TEST(pg_options, an_interrupted_export_leaves_no_partial_directory) {
    RAILWAY_NEED_PG_SERVER();
    scratch_database db;
    const temp_dir work;
    {
        // The store is opened within the test to make the tables, which leaves no desk to start
        // and kill.
        pg_store maker(db.conninfo());
        ASSERT_NE(maker.open().outcome, open_outcome::refused);
    }
    // With 4000 accounts, user000001 to user004000, the export lasts long enough for the signal to
    // arrive while it is still writing.
    db.sql(
        "INSERT INTO accounts SELECT 'user' || lpad(i::text, 6, '0'), '$tok'"
        " FROM generate_series(1, 4000) i");
    const fs::path out = work.path() / "out";
    pty_session s({RAILWAY_DESK, "--database", db.conninfo(), "--export", out.string()},
                  work.str());
    // The progress line shows that the export is under way; a signal sent earlier could end the
    // program before there was a partial directory to remove.
    ASSERT_TRUE(s.expect("Accounts: ", 20s)) << s.transcript();
    s.kill(SIGINT);
    // 128 + SIGINT is 130, the shell's way of giving a death by signal 2.
    EXPECT_EQ(s.wait_exit(60s), 128 + SIGINT) << s.transcript();
    EXPECT_FALSE(fs::exists(out));
    // The working directory has to be empty, so leftovers are found whatever their names, and each
    // is reported by its path.
    for (const auto& e : fs::directory_iterator(work.path()))
        ADD_FAILURE() << "left behind: " << e.path();
}

}  // namespace
}  // namespace railway::testing
