// The data directory against a careless operator and another local user: the lock is the
// directory's own, a start never blocks or follows a link, what is not a regular file is
// rebuilt or refused, and everything is private to the owner.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "store/data_dir_start.hpp"
#include "store/dir_trust.hpp"
#include "store/file_ops.hpp"
#include "store/ledger.hpp"
#include "store/text_store.hpp"
#include "support/bounded_run.hpp"
#include "support/desk_fixture.hpp"
#include "support/hostile_names.hpp"
#include "support/tmpfs_mount.hpp"

namespace railway::testing {
namespace {

// The root is made, flushed and published from the directory that holds it, however the
// operator ended its spelling; the files are named beneath it in the one spelling taken there.
TEST(data_dir_layout, finds_the_root_in_its_parent_and_names_its_files_beneath_it) {
    // Trailing slashes are dropped before the split, so "/w/out//" gives "/w" and "out". A bare
    // name has "." as its parent, and "/top" keeps "/" rather than an empty parent.
    const struct {
        std::string root;
        std::string parent;
        std::string name;
    } cases[] = {
        {"railway dbs", ".", "railway dbs"},
        {"./railway dbs", ".", "railway dbs"},
        {"/w/railway dbs", "/w", "railway dbs"},
        {"out/", ".", "out"},
        {"/w/out//", "/w", "out"},
        {"/top", "/", "top"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        const data_dir_layout layout(c.root);
        EXPECT_EQ(layout.parent(), c.parent);
        EXPECT_EQ(layout.name_in_parent(), c.name);
    }
    EXPECT_EQ(data_dir_layout::account_below("alice12"), "alice12.txt");
    EXPECT_EQ(data_dir_layout::train_below(0), "trains/t0.txt");
    EXPECT_EQ(data_dir_layout::pnr_below(), "trains/PNRdata.txt");
    // Each name the layout hands out has to pass the check for names below the root, where 0 means
    // accepted. Train 11 adds a two-digit index to the one-digit case above.
    for (const std::string& below :
         {data_dir_layout::account_below("alice12"), data_dir_layout::train_below(11),
          data_dir_layout::pnr_below(), std::string(trains_dir_name)})
        EXPECT_EQ(check_below(below), 0) << below;
}

// The same train, stations and compartment for whichever user is named, so two accounts that book
// through it compete for the same places.
booking_request first_ac(std::string_view user) {
    return {user, station_id{2}, station_id{9}, train_id{0}, compartment::ac1};
}

namespace fs = std::filesystem;

class data_dir_test : public desk_fixture {
  protected:
    // The file that a hostile link points to. Its text is the baseline for
    // expect_outside_untouched, so no test may change it itself.
    data_dir_test() { write_text(outside(), "theirs"); }

    [[nodiscard]] fs::path outside() const { return dir.path() / "outside.txt"; }
    [[nodiscard]] fs::path data_path() const { return data_dir(); }
    // An open store holds the lock on the data directory. A test closes it before it alters the
    // files and starts again, or the new start could be refused for the lock alone.
    void close_store() {
        d.reset();
        store.reset();
    }
    void expect_outside_untouched(const std::string& context) const {
        EXPECT_EQ(read_text(outside()), "theirs") << context;
        // A write that followed a dangling link would create this name, so its absence shows that
        // no such link was followed.
        EXPECT_FALSE(fs::exists(dir.path() / "outside.txt.not-there")) << context;
    }
    // A start in a child process, so that one that blocks ends the test rather than hangs
    // it. 0 when it started as a later run with exactly these notes.
    [[nodiscard]] std::optional<int> start_with_notes(const std::vector<std::string>& notes) {
        // Closed here, before the child begins, because the child's start has to take the lock
        // itself. An empty result means that the start blocked. Otherwise 1 stands for an outcome
        // other than a later run, and 2 for a later run whose notes differ in text, number or
        // order.
        close_store();
        return run_bounded([&] {
            const open_report r = restart();
            if (r.outcome != open_outcome::later_run) return 1;
            return r.notes == notes ? 0 : 2;
        });
    }
};

std::string train_note(int index, bool written) {
    // For index 3 the label ends in "(t3.txt)", after the number that the trains table has for it.
    // The same label serves both wordings, for a repair that was written and for one that could
    // not be.
    const std::string label =
        "train " + std::to_string(trains[index].train_no) + " (t" + std::to_string(index) + ".txt)";
    return written ? "Repaired " + label + " from the account files."
                   : "Could not write the repaired " + label + ".";
}

// Two desks started at once on an empty working directory: one makes the data directory, the
// other takes the lock first and finds it empty. That is a first start, not fourteen repairs.
TEST_F(data_dir_test, a_directory_that_holds_nothing_when_locked_is_a_first_start) {
    close_store();
    fs::remove_all(data_path());
    fs::create_directory(data_path());
    // create_directory leaves the mode to the umask. Rights for group or others would make the
    // start add a note about narrowing them, and this test expects no notes.
    fs::permissions(data_path(), fs::perms::owner_all);
    const open_report r = restart();
    EXPECT_EQ(r.outcome, open_outcome::first_run);
    EXPECT_EQ(r.notes, std::vector<std::string>{});
    EXPECT_EQ(pnr_text(), "1000000000");
    // With no bookings a train file is five zeros on one line, and the counter above stands at its
    // first number.
    for (int i = 0; i < train_count; ++i) EXPECT_EQ(train_text(i), "0 0 0 0 0\n") << i;
    EXPECT_TRUE(store->check_invariants().empty());
}

TEST_F(data_dir_test, a_first_start_makes_no_lock_file) {
    EXPECT_EQ(opened.outcome, open_outcome::first_run);
    // Asked of the name itself: plain exists follows links and would report a dangling link as
    // nothing there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_path() / "desk.lock")));
}

TEST_F(data_dir_test, a_linked_trains_directory_refuses_the_start_and_is_never_entered) {
    close_store();
    // The real folder makes way for a link to an empty directory. Had the start followed the link,
    // train files would have appeared in "elsewhere".
    fs::remove_all(data_path() / "trains");
    fs::create_directory(dir.path() / "elsewhere");
    fs::create_directory_symlink(dir.path() / "elsewhere", data_path() / "trains");
    const open_report r = restart();
    EXPECT_EQ(r.outcome, open_outcome::refused);
    const std::string expected = "Cannot use \"" + data_dir() + "/trains\": ";
    // Only the beginning is compared, and the system's reason after the colon is left open.
    EXPECT_TRUE(r.refusal.starts_with(expected)) << r.refusal;
    EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
    // A refused start holds no directory that it may write, so the save at exit must report
    // failure and leave the link's target as empty as before.
    EXPECT_FALSE(store->save_at_exit()) << "a refused start wrote";
    EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
}

TEST_F(data_dir_test, a_train_file_or_counter_that_is_not_a_regular_file_is_rebuilt) {
    struct target {
        const char* file;
        std::string content;
        std::string note;
    };
    // The content is what a rebuild yields while there are no bookings: a line of zeros for the
    // train and the first number for the counter. The note is the one expected when the repaired
    // file could be written.
    const target targets[] = {
        {"t3.txt", "0 0 0 0 0\n", train_note(3, true)},
        {"PNRdata.txt", "1000000000", "Repaired the PNR counter from the bookings."},
    };
    for (const target& t : targets) {
        for (const hostile_name& h : hostile_names()) {
            const std::string context = std::string(t.file) + " as " + h.label;
            const fs::path name = data_path() / "trains" / t.file;
            close_store();
            fs::remove_all(name);
            ASSERT_TRUE(make_hostile(h.kind, name, outside())) << context;
            const bool directory = h.kind == hostile_kind::directory;
            // A rename cannot put a file over a directory, so that case expects the note of a
            // failed write. The first letter tells the targets apart: "t3.txt" begins with 't' and
            // "PNRdata.txt" does not.
            const std::string note = directory && t.file[0] == 't' ? train_note(3, false)
                                     : directory ? "Could not write the repaired PNR counter."
                                                 : t.note;
            const auto started = start_with_notes({note});
            ASSERT_TRUE(started) << context << ": the start blocked";
            EXPECT_EQ(*started, 0) << context;
            // A directory stays where it was, so the test puts the proper file back by hand.
            // Without that, the next target's start would find two files to repair and its notes
            // would not match the single one expected.
            if (directory) {
                EXPECT_TRUE(fs::is_directory(fs::symlink_status(name))) << context;
                fs::remove_all(name);
                write_text(name, t.content);
            } else {
                EXPECT_TRUE(holds_regular_file(name)) << context;
                EXPECT_EQ(read_text(name), t.content) << context;
            }
            expect_outside_untouched(context);
        }
    }
}

TEST_F(data_dir_test, an_account_that_is_not_a_regular_file_cannot_be_read_or_written_through) {
    for (const hostile_name& h : hostile_names()) {
        const fs::path name = data_path() / "alice12.txt";
        close_store();
        fs::remove_all(name);
        ASSERT_TRUE(make_hostile(h.kind, name, outside())) << h.label;
        // An account file cannot be rebuilt from other files as a train file can, so whatever has
        // taken the name must still be there, of the same type, when the start and the calls below
        // are over.
        const auto kind_before = fs::symlink_status(name).type();
        const auto outcome = run_bounded([&] {
            (void)restart();
            // The read goes through a handle on the data directory of its own. Codes 200 to 202
            // name the step that went wrong and lie above the system's error numbers, so the
            // parent can tell them from the read error returned at the end.
            const unique_file held(fs, fs.open_root(data_dir()));
            const auto text = read_file(fs, {held.get(), data_dir()}, "alice12.txt");
            if (text || text.failure().kind != io_error_kind::io_error) return 200;
            // The taken name counts as an existing account, so nothing is created over it. The
            // bookings come back as no value, which is different from an empty list.
            if (store->create_account("alice12", "$token") != create_result::exists) return 201;
            if (store->bookings_of("alice12")) return 202;
            return text.failure().error;
        });
        ASSERT_TRUE(outcome) << h.label << ": the start blocked";
        EXPECT_EQ(*outcome, read_error_of(h.kind)) << h.label;
        EXPECT_EQ(fs::symlink_status(name).type(), kind_before) << h.label;
        expect_outside_untouched(h.label);
    }
}

TEST_F(data_dir_test, an_old_lock_file_is_left_as_it_is) {
    close_store();
    // The link points at a name that does not exist. Opening the lock file in a way that creates
    // it would make that target, which the check below would find.
    fs::create_symlink(dir.path() / "made-by-the-lock", data_path() / "desk.lock");
    EXPECT_EQ(restart().outcome, open_outcome::later_run);
    EXPECT_FALSE(fs::exists(dir.path() / "made-by-the-lock"));
    EXPECT_TRUE(fs::is_symlink(data_path() / "desk.lock"));
}

// Whatever the umask: one that takes the owner's own read bit (0477) would leave a directory
// that only root could open, had its mode not been set without reading it.
TEST_F(data_dir_test, everything_is_private_to_the_owner_whatever_the_umask) {
    // 022 is a common setting. 0477 turns a requested 0700 into 0300 and a requested 0600 into
    // 0200, so the modes expected below can come only from setting them explicitly after creation.
    for (const unsigned mask : {022u, 0477u}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        close_store();
        fs::remove_all(data_path());
        {
            // The first start, the new account and the booking all run under the umask, so
            // directories, new files and rewritten files are covered alike.
            const scoped_umask umask(mask);
            ASSERT_EQ(restart().outcome, open_outcome::first_run);
            add_account("alice1");
            ASSERT_EQ(store->book(first_ac("alice1")).status, op_status::done);
        }
        EXPECT_EQ(mode_of(data_path()), 0700u);
        int files = 0;
        for (const auto& e : fs::recursive_directory_iterator(data_path())) {
            // The type is taken from the entry itself, so a link to a directory would not pass for
            // a directory.
            const bool is_dir = fs::is_directory(fs::symlink_status(e.path()));
            EXPECT_EQ(mode_of(e.path()), is_dir ? 0700u : 0600u) << e.path();
            files += is_dir ? 0 : 1;
        }
        // The train files, the PNR counter and the one account. A lock file or a temporary file
        // left behind would raise the count.
        EXPECT_EQ(files, 14);
    }
}

TEST_F(data_dir_test, an_older_desks_open_directories_are_narrowed_with_one_note_each) {
    add_account("alice1");
    close_store();
    // 0755 lets others read and enter but not write, so the start may still rely on what it finds
    // and only narrows the mode. Write permission for others leads to a refusal instead, as a
    // later test shows.
    fs::permissions(data_path(), fs::perms(0755));
    fs::permissions(data_path() / "trains", fs::perms(0755));
    fs::permissions(data_path() / "alice1.txt", fs::perms(0644));
    const open_report r = restart();
    const std::vector<std::string> notes = {
        "Narrowed the permissions of \"" + data_dir() + "\" to the owner only.",
        "Narrowed the permissions of \"" + data_dir() + "/trains\" to the owner only."};
    // The comparison includes the order: the data directory is narrowed before the trains folder
    // inside it. The account file, at 0644, gets no note.
    EXPECT_EQ(r.notes, notes);
    EXPECT_EQ(mode_of(data_path()), 0700u);
    EXPECT_EQ(mode_of(data_path() / "trains"), 0700u);
    // Out of everyone else's reach inside the directory; private once written.
    EXPECT_EQ(mode_of(data_path() / "alice1.txt"), 0644u);
    // Booking puts a new file in place of the account file, and the new one brings its own mode of
    // 0600.
    ASSERT_EQ(store->book(first_ac("alice1")).status, op_status::done);
    EXPECT_EQ(mode_of(data_path() / "alice1.txt"), 0600u);
    ASSERT_TRUE(store->save_at_exit());
    // The narrowing is lasting, so a further start has nothing to report.
    EXPECT_TRUE(restart().notes.empty());
}

TEST_F(data_dir_test, a_second_store_on_the_directory_is_refused_and_touches_nothing) {
    // The snapshot covers the whole temporary directory, so anything the refused store left beside
    // the data directory would show as well. Both stores live in this process, so the refusal
    // cannot depend on the holder being another process.
    const auto before = snapshot_tree(dir.path());
    text_store second(fs, data_dir());
    const open_report r = second.open();
    EXPECT_EQ(r.outcome, open_outcome::locked_by_other);
    EXPECT_EQ(snapshot_tree(dir.path()), before);
    // Through a link to it, too: the lock is the directory's, not the path's.
    const std::string via_link = dir.str() + "/another name";
    fs::create_directory_symlink(data_path(), via_link);
    text_store third(fs, via_link);
    EXPECT_EQ(third.open().outcome, open_outcome::locked_by_other);
}

// After the move and the copy back, the first desk may not write: a second desk may be using
// the copy, and the same PNR and seat would be given out twice.
TEST_F(data_dir_test, a_directory_moved_aside_and_copied_back_stops_the_desk_that_locked_it) {
    add_account("alice1");
    add_account("bobby22");
    ASSERT_EQ(store->book(first_ac("alice1")).status, op_status::done);
    // The lock and the store's open handle stay with the directory when it is renamed. The copy is
    // a new directory under the old name, and nobody has locked it.
    const fs::path moved = dir.path() / "moved aside";
    fs::rename(data_path(), moved);
    fs::copy(moved, data_path(), fs::copy_options::recursive);
    const auto moved_before = snapshot_tree(moved);
    const auto copy_before = snapshot_tree(data_path());

    // The counter holds the next PNR to be given. The desk on the copy must hand out exactly this
    // number further down, which shows that the failed booking in between did not use it up.
    const long long cpnr = std::stoll(read_text(data_path() / "trains/PNRdata.txt"));
    EXPECT_EQ(store->book(first_ac("bobby22")).status, op_status::failed);
    // The failure is final for this store: it records why it ended and writes to neither tree.
    EXPECT_TRUE(store->ended_by().has_value());
    EXPECT_EQ(snapshot_tree(moved), moved_before);
    EXPECT_EQ(snapshot_tree(data_path()), copy_before);

    // The first desk still has its lock, now on the moved directory, so that place is refused
    // while the copy can be opened.
    text_store on_moved(fs, moved.string());
    EXPECT_EQ(on_moved.open().outcome, open_outcome::locked_by_other);
    {
        // The block closes the desk on the copy before the copy is removed below.
        text_store on_copy(fs, data_dir());
        ASSERT_EQ(on_copy.open().outcome, open_outcome::later_run);
        const booking_result b = on_copy.book(first_ac("bobby22"));
        ASSERT_EQ(b.status, op_status::done);
        EXPECT_EQ(b.p.PNR, cpnr);
        EXPECT_EQ(on_copy.check_invariants(), std::vector<std::string>{});
    }
    // Nothing more, even with the directory back under its name.
    fs::remove_all(data_path());
    fs::rename(moved, data_path());
    // The path leads to the locked directory again, but a desk that has ended does not resume.
    // Whatever happened under the name in the meantime is unknown to it.
    EXPECT_FALSE(store->save_at_exit());
    EXPECT_EQ(snapshot_tree(data_path()), moved_before);
}

TEST_F(data_dir_test, a_removed_directory_is_never_made_again_by_the_desk_that_locked_it) {
    add_account("alice1");
    // The store still holds a handle on the directory, but the name is gone. Both a booking and a
    // new account must fail rather than create the path afresh, where this desk would have no
    // lock.
    fs::remove_all(data_path());
    EXPECT_EQ(store->book(first_ac("alice1")).status, op_status::failed);
    EXPECT_TRUE(store->ended_by().has_value());
    EXPECT_EQ(store->create_account("bobby22", "$token"), create_result::failed);
    EXPECT_FALSE(fs::exists(data_path()));
}

TEST_F(data_dir_test, no_desk_runs_without_the_lock) {
    const std::string quoted = "\"" + data_dir() + "\": ";
    struct without {
        const char* name;
        fs_call call;
        int error;
    };
    // In the order in which a start needs them: make the directory, open it, lock it. Each case
    // lets the calls before its own succeed.
    const without cases[] = {
        {"no inode for the directory", fs_call::mkdir, ENOSPC},
        {"the directory cannot be opened", fs_call::open_root, EACCES},
        {"the lock cannot be taken", fs_call::lock, EIO},
    };
    for (const without& c : cases) {
        close_store();
        // Each round begins without the directory, so that the start has to go through mkdir. The
        // fault is tied to this exact path and is lifted after the start, before the results are
        // examined.
        fs::remove_all(data_path());
        fs.fail(c.call, exactly(data_dir()), c.error);
        const open_report r = restart();
        fs.heal();
        EXPECT_EQ(r.outcome, open_outcome::refused) << c.name;
        EXPECT_EQ(r.refusal, "Cannot use " + quoted + std::strerror(c.error) + ".") << c.name;
        EXPECT_FALSE(store->save_at_exit()) << c.name;
        // Only here must the name be absent. In the other two cases the directory has already been
        // made when the failure comes.
        if (c.call == fs_call::mkdir) {
            EXPECT_FALSE(fs::exists(data_path())) << c.name;
        }
    }
    close_store();
    fs::remove_all(data_path());
    // No fault is injected here: a plain file under the name is enough for ENOTDIR, and its text
    // must survive the refusal.
    write_text(data_path(), "a file, not a directory");
    const open_report r = restart();
    EXPECT_EQ(r.outcome, open_outcome::refused);
    EXPECT_EQ(r.refusal, "Cannot use " + quoted + std::strerror(ENOTDIR) + ".");
    EXPECT_EQ(read_text(data_path()), "a file, not a directory");
}

// nobody, the user of no one's files.
constexpr uid_t other_uid = 65534;

std::string name_of_user(uid_t uid) {
    // getpwuid returns storage that a later call may overwrite. The name is copied into the result
    // at once, so one message can name two users. A uid without an entry is written out, as "uid
    // 65534" would be.
    const passwd* p = ::getpwuid(uid);
    return p ? p->pw_name : "uid " + std::to_string(uid);
}

// A data directory or trains folder that another user owns, or that others may write, is
// not used: the start says whose it is and what to do in one line, and changes nothing.
TEST_F(data_dir_test, a_directory_that_is_not_the_users_own_alone_is_refused_and_left_alone) {
    struct untrusted {
        const char* name;
        // Below the data directory: "" for itself.
        const char* below;
        bool other_owner;
        unsigned mode;
    };
    // 0770 opens the directory to the group alone, and 0757 to others but not to the group, so
    // each kind of write permission is tried by itself. Mode 0777 with another owner must give the
    // message about the owner, which therefore takes precedence over the one about the mode.
    const untrusted cases[] = {
        {"the data directory writable by all", "", false, 0777},
        {"the data directory writable by its group", "", false, 0770},
        {"trains writable by all", "/trains", false, 0757},
        {"the data directory of another user", "", true, 0777},
        {"the data directory of another user, closed to others", "", true, 0700},
        {"trains of another user", "/trains", true, 0700},
    };
    const std::string me = name_of_user(::geteuid());
    for (const untrusted& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.other_owner && ::geteuid() != 0) {
            std::cout << "skipped without root, who alone can give a directory away: " << c.name
                      << "\n";
            continue;
        }
        close_store();
        const fs::path target = data_path().string() + c.below;
        fs::permissions(target, fs::perms(c.mode));
        if (c.other_owner) {
            ASSERT_EQ(::chown(target.c_str(), other_uid, other_uid), 0);
        }
        const std::string path = data_dir() + c.below;
        const std::string owner = c.other_owner ? name_of_user(other_uid) : me;
        // The mode is written as octal digits by division. 0757 is 495: 495 / 64 is 7, 495 / 8 % 8
        // is 5 and 495 % 8 is 7, which reads "0757" after the leading zero.
        const std::string expected =
            c.other_owner
                ? "\"" + path + "\" belongs to " + owner + ", not to " + me +
                      ", who runs this desk; nothing was changed. Run the desk as " + owner +
                      ", or share one railway between users on a database (--database)."
                : "\"" + path + "\" can be written by users other than " + me + " (mode 0" +
                      std::to_string(c.mode / 64) + std::to_string(c.mode / 8 % 8) +
                      std::to_string(c.mode % 8) +
                      "); nothing was changed. Take their rights away (chmod go-w \"" + path +
                      "\") and start again.";
        // Taken after the test has changed the mode and owner, so a difference afterwards can come
        // only from the start or the save.
        const auto before = snapshot_tree(dir.path());
        const open_report r = restart();
        EXPECT_EQ(r.outcome, open_outcome::refused);
        EXPECT_EQ(r.refusal, expected);
        EXPECT_TRUE(r.notes.empty());
        EXPECT_FALSE(store->save_at_exit());
        EXPECT_EQ(snapshot_tree(dir.path()), before);
        EXPECT_EQ(mode_of(target), c.mode);
        // The check refuses it the same way, without a lock.
        text_store checker(fs, data_dir());
        EXPECT_EQ(checker.check_invariants(), std::vector<std::string>{expected});
        close_store();
        // Owner and mode are put back and a normal start is required, so the next case differs
        // from a good directory in one respect only.
        ASSERT_EQ(::chown(target.c_str(), ::geteuid(), ::getegid()), 0);
        fs::permissions(target, fs::perms(0700));
        ASSERT_EQ(restart().outcome, open_outcome::later_run);
    }
}

// "railway dbs" may be a link, but not to another user's directory, however open it is.
TEST_F(data_dir_test, a_link_to_another_users_directory_is_refused_and_nothing_is_made_in_it) {
    if (::geteuid() != 0) GTEST_SKIP() << "a directory of another user needs root to make";
    close_store();
    const fs::path theirs = dir.path() / "theirs";
    fs::create_directory(theirs);
    // Open to everyone, and the test runs as root, so no permission stands in the way. Only the
    // owner can be the reason for the refusal.
    fs::permissions(theirs, fs::perms(0777));
    ASSERT_EQ(::chown(theirs.c_str(), other_uid, other_uid), 0);
    fs::remove_all(data_path());
    fs::create_directory_symlink(theirs, data_path());
    const open_report r = restart();
    EXPECT_EQ(r.outcome, open_outcome::refused);
    // The message names the path that the desk was given, not the target of the link.
    EXPECT_TRUE(r.refusal.starts_with("\"" + data_dir() + "\" belongs to " +
                                      name_of_user(other_uid) + ", not to "))
        << r.refusal;
    EXPECT_TRUE(fs::is_empty(theirs));
    EXPECT_EQ(mode_of(theirs), 0777u);
}

// On a directory that an older desk left open to others, another user's desk starts first: it
// may not take the lock (it could never write there), so the owner's desk is not kept out.
TEST_F(data_dir_test, another_user_cannot_take_the_lock_of_a_directory_left_open_to_others) {
    if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root to become";
    close_store();
    // The other user has to get through the temporary directory to reach the data directory. With
    // 0755 on all three it can open and read them but not write, which is the situation under
    // test.
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(data_path(), fs::perms(0755));
    fs::permissions(data_path() / "trains", fs::perms(0755));
    // Two pipes fix the order: the child reports its outcome on the first, and the parent says on
    // the second when the child may end.
    int started[2];
    int done[2];
    ASSERT_EQ(::pipe(started), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // Groups go first and the user last, because a process that has given up root may no
        // longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(other_uid, other_uid, other_uid) != 0 ||
            ::setresuid(other_uid, other_uid, other_uid) != 0)
            ::_exit(1);
        posix_file_system theirs;
        text_store desk(theirs, data_dir());
        // The outcome travels as one digit character, and the parent subtracts '0' to get the
        // number back.
        const char outcome = static_cast<char>('0' + static_cast<int>(desk.open().outcome));
        (void)!::write(started[1], &outcome, 1);
        // Held, as a desk would hold it, until the owner's start is over.
        char end;
        (void)!::read(done[0], &end, 1);
        ::_exit(0);
    }
    char outcome = 0;
    // Waits until the other user's start is over. The owner's start then runs while that desk is
    // still alive and would still have any lock it had obtained.
    ASSERT_EQ(::read(started[0], &outcome, 1), 1);
    const open_report mine = restart();
    (void)!::write(done[1], "x", 1);
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    for (const int fd : {started[0], started[1], done[0], done[1]}) ::close(fd);
    EXPECT_EQ(outcome - '0', static_cast<int>(open_outcome::refused));
    EXPECT_EQ(mine.outcome, open_outcome::later_run) << mine.refusal;
    EXPECT_EQ(mode_of(data_path()), 0700u);
}

TEST_F(data_dir_test, the_lock_holds_in_a_read_only_directory) {
    add_account("alice1");
    close_store();
    const std::string mnt = dir.str() + "/ro";
    fs::create_directory(mnt);
    tmpfs_mount disk(mnt, "size=1m,mode=0700");
    if (!disk.refusal().empty()) GTEST_SKIP() << disk.refusal();
    // The data is copied while the mount can still be written, and only then is it made read-only.
    fs::copy(data_path(), mnt + "/railway dbs", fs::copy_options::recursive);
    ASSERT_TRUE(disk.remount_read_only());
    {
        // A desk can lock and open the directory although no file can be created there, so the
        // lock needs none. The block ends both stores before the mount goes out of scope.
        text_store first(fs, mnt + "/railway dbs");
        EXPECT_EQ(first.open().outcome, open_outcome::later_run);
        text_store second(fs, mnt + "/railway dbs");
        EXPECT_EQ(second.open().outcome, open_outcome::locked_by_other);
        EXPECT_TRUE(first.bookings_of("alice1"));
    }
}

}  // namespace
}  // namespace railway::testing
