// Moving a data directory into a database and back: byte for byte the same files, each way
// all or nothing, and a directory that a desk on the text files opens with no repair.
#include "store/pg/pg_transfer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "store/account_format.hpp"
#include "store/text_store.hpp"
#include "support/dead_pid.hpp"
#include "support/pg_scratch.hpp"
#include "support/stored_booking.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

namespace fs = std::filesystem;

using accounts = std::map<std::string, account>;

// A consistent directory, written with the desk's own formats: the train files and the
// counter derived from the accounts as a desk derives them.
void write_directory(const fs::path& dir, const accounts& all, long long cPNR) {
    // The precondition is that each booking names a train and a compartment the railway has,
    // because both ids are dereferenced without a check. A case that needs a booking on train
    // 99999 therefore adds it as text after this function has run.
    const data_dir_layout layout(dir.string());
    fs::create_directories(layout.trains_dir());
    std::array<train_state, train_count> trains{};
    // Keyed by PNR across all accounts, because a waiting list runs in PNR order while the loop
    // below goes account by account. In the sample, alice1's 1000000062 is met before bobby22's
    // 1000000060, and the map puts them right. Two waiting bookings with one PNR would collapse
    // into one entry.
    std::map<long long, std::pair<std::string, passenger>> waiting;
    for (const auto& [name, a] : all) {
        write_text(layout.account_path(name), format_account(a));
        for (const passenger& p : a.bookings) {
            const int t = index_of(*p.train.id());
            if (p.status == status_confirmed) ++trains[t].seats(*p.cmpt.id());
            if (p.status == status_waiting) waiting[p.PNR] = {name, p};
        }
    }
    for (const auto& [pnr, w] : waiting)
        trains[index_of(*w.second.train.id())].wt.push_back({w.first, pnr, w.second.cmpt.id()});
    // Every train gets a file, including those nobody has booked, since a missing train file is
    // itself damage that import refuses.
    for (int i = 0; i < train_count; ++i)
        write_text(layout.train_path(i), format_train_state(trains[i]));
    // The counter is written as the caller gives it, so the caller must pass a number above every
    // PNR in the accounts for the directory to be consistent.
    write_text(layout.pnr_path(), format_pnr(cPNR));
}

// Sixty confirmed in one compartment and three waiting behind them on two trains, an account
// without bookings, and a counter past a cancelled PNR.
accounts sample() {
    accounts all;
    all["alice1"].token = "$argon2id$v=19$m=8,t=1,p=1$c2FsdA$aGFzaA";
    all["bobby22"].token = "$argon2id$v=19$m=8,t=1,p=1$c2FsdDI$aGFzaDI";
    all["nobookings"].token = "$argon2id$tok3";
    long long pnr = first_pnr;
    // Odd seats go to alice1 and even ones to bobby22, 30 each, so the PNRs 1000000000 to
    // 1000000059 alternate between two account files. Neither file holds an unbroken run of PNRs,
    // and a copy that mixed up owners would show.
    for (int seat = 1; seat <= 60; ++seat)
        all[seat % 2 ? "alice1" : "bobby22"].bookings.push_back(
            stored_booking(pnr++, 12684, 2, {3, 29}, status_confirmed, seat));
    all["bobby22"].bookings.push_back(stored_booking(pnr++, 12684, 2, {3, 29}, status_waiting, 0));
    all["alice1"].bookings.push_back(stored_booking(pnr++, 12674, 1, {2, 9}, status_confirmed, 1));
    all["alice1"].bookings.push_back(stored_booking(pnr++, 12684, 2, {9, 2}, status_waiting, 0));
    // Leaves 1000000063 unused, so the last booking gets 1000000064. The totals are 64 bookings,
    // two of them waiting: 32 for alice1 and 32 for bobby22. Later tests count on these numbers,
    // so a change here must be carried into their expected summaries and counts.
    ++pnr;  // a booking since cancelled
    all["bobby22"].bookings.push_back(stored_booking(pnr++, 12674, 4, {2, 9}, status_confirmed, 2));
    return all;
}

// GoogleTest builds a new fixture object for each test, so the working directory is not shared
// between tests. Each test also makes its own scratch database, which lets them run in any order.
class pg_transfer_test : public ::testing::Test {
  protected:
    // Stated in SetUp so that the need for a server is dealt with before any test body makes a
    // scratch database.
    void SetUp() override { RAILWAY_NEED_PG_SERVER(); }

    posix_file_system files;
    temp_dir work;
};

TEST_F(pg_transfer_test, a_round_trip_is_byte_for_byte_the_same) {
    scratch_database db;
    const fs::path source = work.path() / "railway dbs";
    // The highest PNR in the sample is 1000000064, so a counter of 1000000066 lies above every
    // booking. It must come through as written: recomputing it from the bookings would give
    // 1000000065 and fail the comparison of the trees.
    write_directory(source, sample(), first_pnr + 66);
    // Records each progress call. The total is the number of accounts, not of bookings, and the
    // account without bookings counts as a step too, which gives 1, 2 and 3 of 3.
    std::vector<std::pair<int, int>> steps;
    const auto in =
        pg::import_directory(db.conninfo(), files, source.string(), [&](int done, int total) {
            steps.push_back({done, total});
        });
    ASSERT_TRUE(in.ok) << in.summary;
    EXPECT_EQ(in.summary,
              "Imported 3 accounts and 64 bookings (2 waiting), next PNR 1000000066,"
              " into the database " +
                  db.name() + " on host " + server_host() + ".");
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));

    const fs::path back = work.path() / "exported";
    const auto out = pg::export_directory(db.conninfo(), files, back.string(), {});
    ASSERT_TRUE(out.ok) << out.summary;
    EXPECT_EQ(snapshot_tree(back), snapshot_tree(source));
    EXPECT_NE(out.summary.find("Exported 3 accounts and 64 bookings"), std::string::npos);
    // The export works in a directory beside the target, named after its process. Once it has
    // succeeded, nothing may be left under that name.
    EXPECT_FALSE(fs::exists(back.string() + ".partial-" + std::to_string(::getpid())));
    for (const auto& e : fs::recursive_directory_iterator(back))
        EXPECT_EQ(e.status().permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none)
            << e.path() << " is private, as the desk makes its files";

    // A desk on the text files takes the exported directory as it stands.
    text_store text(files, back.string());
    // An outcome of later_run means the desk recognises existing data rather than setting up a
    // first run. Empty notes mean the start had nothing to repair or report.
    const open_report opened = text.open();
    EXPECT_EQ(opened.outcome, open_outcome::later_run);
    EXPECT_EQ(opened.notes, std::vector<std::string>{});
}

TEST_F(pg_transfer_test, an_empty_directory_of_a_first_run_moves_too) {
    scratch_database db;
    const fs::path source = work.path() / "fresh";
    // No accounts still means a full set of train files and a counter at the first PNR, so the
    // import has to accept zero rows as a valid directory and not as a missing one.
    write_directory(source, {}, first_pnr);
    ASSERT_TRUE(pg::import_directory(db.conninfo(), files, source.string(), {}).ok);
    const fs::path back = work.path() / "back";
    ASSERT_TRUE(pg::export_directory(db.conninfo(), files, back.string(), {}).ok);
    EXPECT_EQ(snapshot_tree(back), snapshot_tree(source));
}

TEST_F(pg_transfer_test, import_waits_for_no_desk_and_changes_nothing_beside_one) {
    scratch_database db;
    const fs::path source = work.path() / "railway dbs";
    write_directory(source, sample(), first_pnr + 66);
    // This desk stays open until the test ends, so it is still using the directory when the import
    // runs. Closing it earlier would let the import succeed.
    text_store desk(files, source.string());
    ASSERT_EQ(desk.open().outcome, open_outcome::later_run);
    const auto r = pg::import_directory(db.conninfo(), files, source.string(), {});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.summary.find("a desk is using " + source.string()), std::string::npos) << r.summary;
    // The catalogue is asked rather than a railway table, because the query must work when the
    // schema was never made. Zero shows that the refusal came before any table was left behind.
    EXPECT_EQ(db.sql("SELECT count(*) FROM pg_tables WHERE schemaname = 'railway'").integer(0, 0),
              0);
}

TEST_F(pg_transfer_test, import_refuses_a_database_that_holds_railway_data) {
    scratch_database db;
    const fs::path source = work.path() / "railway dbs";
    write_directory(source, sample(), first_pnr + 66);
    ASSERT_TRUE(pg::import_directory(db.conninfo(), files, source.string(), {}).ok);
    const auto again = pg::import_directory(db.conninfo(), files, source.string(), {});
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.summary.find("holds railway data already"), std::string::npos) << again.summary;
    // Still 64: the second import neither added its rows again nor cleared those of the first.
    EXPECT_EQ(db.sql("SELECT count(*) FROM bookings").integer(0, 0), 64);
}

account with_line_before_bookings(account a, std::string line) {
    // The 0 is the position of the line, in front of the first booking. The account is taken by
    // value, so the caller's copy keeps its bookings as they were.
    a.unreadable.push_back({0, std::move(line)});
    return a;
}

// What a desk would repair is not copied as it stands: nothing is, not even the tables. The
// refusal gives the check's own line for what is wrong.
TEST_F(pg_transfer_test, import_refuses_a_directory_a_desk_would_repair) {
    struct damage {
        const char* what;
        std::string file;
        std::string text;
    };
    // Each entry replaces one file of a sound directory. The true t0.txt is "1 0 0 1 0", for one
    // seat in compartment 1 and one in compartment 4, so "2 0 0 1 0" disagrees with the bookings.
    // The true t5.txt counts 60 seats and lists 1000000060 before 1000000062. A counter of
    // 1000000064 is too low because that PNR is in use and the next must be above it. The booking
    // on train 99999 uses 1000000065, still below the counter of 1000000066, so the counter is not
    // broken as well.
    const std::vector<damage> cases = {
        {"a counter that disagrees", "trains/t0.txt", "2 0 0 1 0\n"},
        {"a waiting list out of PNR order", "trains/t5.txt",
         "0 60 0 0 2\nalice1 1000000062\nbobby22 1000000060\n"},
        {"a waiting entry without its booking", "trains/t5.txt",
         "0 60 0 0 3\nbobby22 1000000060\nalice1 1000000062\nalice1 1000000099\n"},
        {"a counter below a PNR in use", "trains/PNRdata.txt", "1000000064"},
        {"a damaged counter", "trains/PNRdata.txt", "many"},
        {"a damaged account", "alice1.txt", "$tok\n1000000000 12684 3 29 2"},
        {"a missing train file", "trains/t3.txt", ""},
        {"a booking of no train", "bobby22.txt",
         format_account(sample().at("bobby22")) + "\n1000000065 99999 3 29 2 0 w"},
        {"a line that is no booking before the bookings", "bobby22.txt",
         format_account(with_line_before_bookings(sample().at("bobby22"), "\nGARBAGE"))},
        {"an account file without a verifier", "nokey123.txt", "\n"},
    };
    for (const damage& d : cases) {
        // A new database and a new directory for each case, so that neither earlier damage nor
        // tables from an earlier case can decide the result.
        scratch_database db;
        const fs::path source = work.path() / d.what;
        write_directory(source, sample(), first_pnr + 66);
        // Empty text stands for removing the file. A case that needs a nearly empty file must
        // therefore hold at least one character, as the account without a verifier does with its
        // line break.
        if (d.text.empty())
            fs::remove(source / d.file);
        else
            write_text(source / d.file, d.text);
        // The store is asked without being opened, so no start repairs the damage before it is
        // read. It is a temporary, gone by the end of the statement, and so cannot count as a desk
        // using the directory when the import runs.
        const std::vector<std::string> found =
            text_store(files, source.string()).check_invariants();
        // This must stop the test, because the first line found is read below and an empty list
        // has none.
        ASSERT_FALSE(found.empty()) << d.what << ": the check finds it";
        const auto r = pg::import_directory(db.conninfo(), files, source.string(), {});
        EXPECT_FALSE(r.ok) << d.what;
        EXPECT_NE(r.summary.find(found.front()), std::string::npos) << d.what << ": " << r.summary;
        // The summary has to stay on one line even where the damaged text contains line breaks.
        EXPECT_EQ(r.summary.find('\n'), std::string::npos) << r.summary;
        EXPECT_EQ(
            db.sql("SELECT count(*) FROM pg_tables WHERE schemaname = 'railway'").integer(0, 0), 0)
            << d.what;
    }
}

// What the tables cannot hold as it stands (a line that is no booking) is not left behind on the
// way: nothing is copied.
TEST_F(pg_transfer_test, import_refuses_an_account_with_a_line_that_is_no_booking) {
    scratch_database db;
    const fs::path source = work.path() / "railway dbs";
    write_directory(source, sample(), first_pnr + 66);
    write_text(source / "nobookings.txt", "$argon2id$tok3\nnot a booking");
    const std::vector<std::string> found = text_store(files, source.string()).check_invariants();
    // Exactly one finding, so the refusal below can have no other cause than the added line.
    ASSERT_EQ(found.size(), 1u) << "the check names the line";
    const auto r = pg::import_directory(db.conninfo(), files, source.string(), {});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.summary.find(found.front()), std::string::npos) << r.summary;
    EXPECT_NE(r.summary.find("nobookings"), std::string::npos) << r.summary;
    EXPECT_EQ(db.sql("SELECT count(*) FROM pg_tables WHERE schemaname = 'railway'").integer(0, 0),
              0);
}

TEST_F(pg_transfer_test, a_refused_import_leaves_the_pnr_sequence_as_it_was) {
    scratch_database db;
    // Opening makes the tables and the sequence, with one note to say so. The store is a temporary
    // and is closed before the import starts.
    ASSERT_EQ(pg_store(db.conninfo()).open().notes.size(), 1u) << "the tables made, empty";
    const fs::path source = work.path() / "railway dbs";
    // PostgreSQL does not undo setval on a rollback. An import that set the sequence to 5000000000
    // before it refused would leave it there, even with all its rows rolled back. The counter is
    // far from the first PNR so that this would show.
    write_directory(source, sample(), 5000000000);
    write_text(source / "trains/t0.txt", "2 0 0 1 0\n");
    EXPECT_FALSE(pg::import_directory(db.conninfo(), files, source.string(), {}).ok);
    // A sequence nobody has touched gives the first PNR. The call itself uses that number up, so
    // it has to come last.
    EXPECT_EQ(db.sql("SELECT nextval('pnr_seq')").integer(0, 0), first_pnr);
}

TEST_F(pg_transfer_test, a_database_with_every_pnr_issued_round_trips) {
    scratch_database db;
    pg_store store(db.conninfo());
    ASSERT_NE(store.open().outcome, open_outcome::refused);
    // With true, the value counts as already issued, so the next one would be pnr_exhausted
    // itself. This reaches the end of the range without making any booking.
    db.sql("SELECT setval('pnr_seq', $1, true)", {std::to_string(pnr_exhausted - 1)});
    const fs::path out = work.path() / "spent";
    ASSERT_TRUE(pg::export_directory(db.conninfo(), files, out.string(), {}).ok);
    scratch_database again;
    const auto in = pg::import_directory(again.conninfo(), files, out.string(), {});
    ASSERT_TRUE(in.ok) << in.summary;
    pg_store on_copy(again.conninfo());
    ASSERT_NE(on_copy.open().outcome, open_outcome::refused);
    // Accounts need no PNR and can still be made. The booking then has a user and an empty train,
    // so the spent counter is what is left to refuse it.
    ASSERT_EQ(on_copy.create_account("alice1", "$tok"), create_result::created);
    EXPECT_EQ(on_copy.book({"alice1", station_id{2}, station_id{9}, train_id{0}, compartment::ac1})
                  .status,
              op_status::no_pnr_left);
    EXPECT_EQ(on_copy.check_invariants(), std::vector<std::string>{});
}

TEST_F(pg_transfer_test, export_makes_only_a_new_directory_and_only_from_railway_data) {
    scratch_database db;
    const auto empty = pg::export_directory(db.conninfo(), files, (work.path() / "x").string(), {});
    EXPECT_FALSE(empty.ok);
    EXPECT_NE(empty.summary.find("There are no railway tables in the database"), std::string::npos)
        << empty.summary;
    // A refused export must not leave an empty directory, since a later export to the same path
    // would find it there and refuse.
    EXPECT_FALSE(fs::exists(work.path() / "x"));

    const fs::path source = work.path() / "railway dbs";
    write_directory(source, sample(), first_pnr + 66);
    ASSERT_TRUE(pg::import_directory(db.conninfo(), files, source.string(), {}).ok);
    // The target holds the very data the export would write, and is refused all the same: that it
    // exists is enough, whatever is in it.
    const auto onto = pg::export_directory(db.conninfo(), files, source.string(), {});
    EXPECT_FALSE(onto.ok);
    EXPECT_NE(onto.summary.find("exists"), std::string::npos) << onto.summary;
    EXPECT_EQ(snapshot_tree(source).size(), 3u + 1u + 13u) << "the directory there is left alone";
}

// What a desk on the text files opens without a note, import takes: a line break after the
// last booking, as an editor leaves it, is no booking and loses nothing.
TEST_F(pg_transfer_test, import_takes_an_account_that_ends_in_a_line_break) {
    scratch_database db;
    const fs::path source = work.path() / "railway dbs";
    write_directory(source, sample(), first_pnr + 66);
    write_text(source / "alice1.txt", read_text(source / "alice1.txt") + "\n");
    write_text(source / "nobookings.txt", read_text(source / "nobookings.txt") + "\r\n");
    // The store lives inside the loop body, so each desk is closed before the next start and
    // before the import, which refuses a directory that a desk is using.
    for (int start = 0; start < 2; ++start) {
        // The first start narrows the test directory's permissions; the second has no note.
        text_store desk(files, source.string());
        const open_report opened = desk.open();
        if (start == 1) {
            ASSERT_EQ(opened.notes, std::vector<std::string>{}) << "the desk takes it as it stands";
        }
    }
    const auto in = pg::import_directory(db.conninfo(), files, source.string(), {});
    EXPECT_TRUE(in.ok) << in.summary;
    // All 32 bookings of alice1: the added line break neither cost the last one nor made another.
    EXPECT_EQ(db.sql("SELECT count(*) FROM bookings WHERE user_name = 'alice1'").integer(0, 0), 32);
}

TEST_F(pg_transfer_test, import_refuses_a_nul_in_a_verifier_in_one_line) {
    scratch_database db;
    const fs::path source = work.path() / "railway dbs";
    write_directory(source, sample(), first_pnr + 66);
    // The length is given because a string built from the literal alone would end at the NUL. The
    // 15 bytes are 12 before it, the NUL, and 2 after it. PostgreSQL text cannot hold a NUL, so
    // this verifier has no exact copy in the tables.
    write_text(source / "nobookings.txt", std::string("$argon2id$to\0k3", 15));
    const auto r = pg::import_directory(db.conninfo(), files, source.string(), {});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.summary, "Nothing was imported: " + (source / "nobookings.txt").string() +
                             " holds a NUL byte in its verifier.");
    EXPECT_EQ(db.sql("SELECT count(*) FROM pg_tables WHERE schemaname = 'railway'").integer(0, 0),
              0);
}

// The database is read in pieces while the files are written: every account gets all its
// bookings, in PNR order, however the pieces fall.
TEST_F(pg_transfer_test, an_export_larger_than_its_reads_gives_each_account_its_bookings) {
    scratch_database db;
    {
        // Opened just to make the tables, and closed again before the rows go in by SQL.
        pg_store maker(db.conninfo());
        ASSERT_NE(maker.open().outcome, open_outcome::refused);
    }
    // The first three share the bookings. The last has none and sorts after them, so its file must
    // be written although no booking row leads to it.
    const std::vector<std::string> users = {"alpha1", "bravo2", "charlie3", "zulu99"};
    constexpr int each = 15000;
    db.sql("INSERT INTO accounts SELECT u, '$tok' || u FROM unnest($1::text[]) u",
           {"{alpha1,bravo2,charlie3,zulu99}"});
    // SQL arrays count from 1, hence i % 3 + 1: i = 0, 1, 2, 3 goes to alpha1, bravo2, charlie3
    // and alpha1 again. Each account's rows are thus spread over the whole PNR range, so reading
    // by PNR alone would not keep an account together. Booking through the store would give the
    // first passengers seats, while here all are waiting.
    db.sql(
        "INSERT INTO bookings (pnr, user_name, train_no, origin, destination, cmpt, seat, status)"
        " SELECT 1000000000 + i, ($1::text[])[i % 3 + 1], 12674, 2, 9, 1, 0, 'w'"
        " FROM generate_series(0, $2::integer - 1) i",
        {"{alpha1,bravo2,charlie3}", std::to_string(3 * each)});
    // With false, the value is the next to be issued, so the counter file must hold exactly
    // 1000045000.
    db.sql("SELECT setval('pnr_seq', $1, false)", {std::to_string(first_pnr + 3 * each)});
    const fs::path out = work.path() / "out";
    const auto r = pg::export_directory(db.conninfo(), files, out.string(), {});
    ASSERT_TRUE(r.ok) << r.summary;
    EXPECT_NE(r.summary.find("Exported 4 accounts and 45000 bookings"), std::string::npos)
        << r.summary;
    const data_dir_layout layout(out.string());
    for (std::size_t u = 0; u < users.size(); ++u) {
        account expected{"$tok" + users[u], {}, {}};
        // Follows the same pattern as the insert: bravo2, with u = 1, has 1000000001, 1000000004
        // and so on in steps of 3. The test u < 3 leaves zulu99 with no bookings.
        for (int i = static_cast<int>(u); u < 3 && i < 3 * each; i += 3)
            expected.bookings.push_back(
                stored_booking(first_pnr + i, 12674, 1, {2, 9}, status_waiting, 0));
        EXPECT_EQ(read_text(layout.account_path(users[u])), format_account(expected)) << users[u];
    }
    EXPECT_EQ(read_text(layout.pnr_path()), format_pnr(first_pnr + 3 * each));
}

// An export killed half-way leaves DIR.partial-PID; the next export to DIR takes it away (and
// only what is an export's and its dead process's).
TEST_F(pg_transfer_test, export_takes_away_what_a_killed_export_left) {
    scratch_database db;
    const fs::path source = work.path() / "railway dbs";
    write_directory(source, sample(), first_pnr + 66);
    ASSERT_TRUE(pg::import_directory(db.conninfo(), files, source.string(), {}).ok);
    const fs::path out = work.path() / "out";
    const auto partial = [&](pid_t pid) {
        return fs::path(out.string() + ".partial-" + std::to_string(pid));
    };
    // What an export cut short might leave: its owner is dead and each file in it has a name an
    // export writes. Both must hold before the directory is taken away.
    const fs::path killed = partial(a_dead_pid());
    fs::create_directories(killed / "trains");
    write_text(killed / "alice1.txt", "$tok");
    write_text(killed / "temp.txt", "$to");
    write_text(killed / "trains" / "t0.txt", "0 0 0 0 0\n");
    // The parent process is certain to be another process than this one and still running, so its
    // directory may belong to an export at work.
    const fs::path running = partial(::getppid());
    fs::create_directories(running);
    // This PID must differ from the first dead one, or both names would mean the same directory.
    // The owner is dead here too, so the foreign file alone has to save it.
    const fs::path not_ours = partial(a_dead_pid());
    fs::create_directories(not_ours);
    write_text(not_ours / "notes.md", "kept");

    const auto r = pg::export_directory(db.conninfo(), files, out.string(), {});
    ASSERT_TRUE(r.ok) << r.summary;
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running)) << "its process still runs";
    EXPECT_EQ(read_text(not_ours / "notes.md"), "kept") << "not what an export writes";
    EXPECT_EQ(snapshot_tree(out), snapshot_tree(source));
}

TEST_F(pg_transfer_test, a_failed_export_names_the_directory_asked_for_and_why) {
    scratch_database db;
    const fs::path source = work.path() / "railway dbs";
    write_directory(source, sample(), first_pnr + 66);
    ASSERT_TRUE(pg::import_directory(db.conninfo(), files, source.string(), {}).ok);
    // The parent folder is missing, and the export does not make it. The message must name the
    // path the caller gave, not the partial directory beside it, which the caller never asked for.
    const std::string out = (work.path() / "no such folder" / "out").string();
    const auto r = pg::export_directory(db.conninfo(), files, out, {});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.summary,
              "Nothing was exported: " + out + " could not be made: No such file or directory.");
}

}  // namespace
}  // namespace railway::testing
