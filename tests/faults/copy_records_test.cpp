// The text store's bulk pair: records written as a new directory are all there after a power
// loss once the write said so, and a write that fails at any call leaves nothing behind; the
// directory then reads back as the same records, which a desk opens with nothing to repair.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "store/text_store.hpp"
#include "support/faulty_file_system.hpp"
#include "support/hostile_names.hpp"
#include "support/mem_file_system.hpp"
#include "support/stored_booking.hpp"
#include "support/temp_dir.hpp"

namespace railway::testing {
namespace {

using files = std::map<std::string, std::string>;

// The in-memory tests put a file under /w first, so the parent is there while root itself is not.
// The writer builds the records in a sibling of root and renames it into place.
const std::string root = "/w/" + std::string(data_dir_name);

// The names in a directory of the disk, as a listing of it held gives them.
io_result<std::vector<std::string>> names_in(file_system& disk, const std::string& path) {
    // The listing works on a held directory, so the path is opened first. One that cannot be
    // opened gives back the error of that open, not an empty list.
    const unique_file held(disk, disk.open_root(path));
    if (!held.valid()) return held.failure();
    return disk.list({held.get(), path});
}

// Two accounts: one with a seat and a place on the waiting list of a full compartment, one
// without bookings.
railway_records sample() {
    // The seats take first_pnr up to first_pnr + 59 and the waiting booking first_pnr + 60. The
    // counter is set to first_pnr + 62, one more than the next number would be, so a counter
    // worked out again from the bookings would not match.
    railway_records r;
    account_record alice{"alice1", "$tok1", {}};
    account_record bobby{"bobby22", "$tok2", {}};
    for (int seat = 1; seat <= compartment_seats; ++seat)
        alice.bookings.push_back(
            stored_booking(first_pnr + seat - 1, 12684, 2, {3, 29}, status_confirmed, seat));
    alice.bookings.push_back(stored_booking(first_pnr + 60, 12684, 2, {3, 29}, status_waiting, 0));
    r.accounts = {alice, bobby};
    r.next_pnr = first_pnr + 62;
    return r;
}

// Accounts are compared by position, so the records must come back in the order sample() lists
// them, alice1 before bobby22. The sizes are compared first, which keeps the index inside both
// lists.
bool same(const railway_records& a, const railway_records& b) {
    if (a.next_pnr != b.next_pnr || a.accounts.size() != b.accounts.size()) return false;
    for (std::size_t i = 0; i < a.accounts.size(); ++i)
        if (a.accounts[i].user != b.accounts[i].user ||
            a.accounts[i].verifier != b.accounts[i].verifier ||
            a.accounts[i].bookings != b.accounts[i].bookings)
            return false;
    return true;
}

TEST(copy_records, a_written_directory_lasts_a_power_loss_and_reads_back_the_same) {
    mem_file_system disk;
    disk.put_file("/w/keep", "");
    text_store out(disk, root);
    const copy_result written = out.write_records(sample(), {}, {});
    ASSERT_TRUE(written.ok) << written.refusal;
    // What was not made durable is dropped here, so the checks below see only what a true ok
    // promised.
    disk.power_loss();
    const files after = disk.dump(root);
    // Two account files, and below the trains directory twelve train files and the counter.
    EXPECT_EQ(after.size(), 2u + 13u);
    EXPECT_EQ(after.at(account_file_name("bobby22")), "$tok2");
    // The first line has the seats taken in each of the four classes and then the number waiting:
    // 60 in the second class, one waiting. Only the waiting passenger is listed by name and PNR.
    EXPECT_EQ(after.at(std::string(trains_dir_name) + "/" + train_file_name(5)),
              "0 60 0 0 1\nalice1 1000000060\n");
    EXPECT_EQ(after.at(std::string(trains_dir_name) + "/" + std::string(pnr_file_name)),
              "1000000062");

    // A second store on the same disk has nothing in memory from the writer, so the records can
    // come only from the files.
    text_store in(disk, root);
    const records_result read = in.read_records();
    ASSERT_TRUE(read.records) << read.refusal;
    EXPECT_TRUE(same(*read.records, sample()));
}

TEST(copy_records, a_write_that_fails_at_any_call_leaves_nothing) {
    struct fault {
        fs_call call;
        // Matched against the end of the path; an empty tail fits any path.
        std::string tail;
    };
    // The faults follow the write from making the partial directory to the flush of /w. That flush
    // comes after the rename, so its failure means taking back a directory that already has its
    // final name.
    const std::vector<fault> faults = {
        {fs_call::mkdir, std::string(data_dir_name) + ".partial-" + std::to_string(::getpid())},
        {fs_call::open, std::string(data_dir_name) + ".partial-" + std::to_string(::getpid())},
        {fs_call::write, account_file_name("bobby22")},
        {fs_call::open, account_file_name("alice1")},
        {fs_call::fstat, account_file_name("alice1")},
        {fs_call::mkdir, std::string(trains_dir_name)},
        {fs_call::open, std::string(trains_dir_name)},
        {fs_call::fstat, std::string(pnr_file_name)},
        {fs_call::write, train_file_name(11)},
        {fs_call::write, std::string(pnr_file_name)},
        {fs_call::sync_all, ""},
        {fs_call::rename, std::string(data_dir_name)},
        {fs_call::fsync, "/w"},
    };
    for (const fault& f : faults) {
        SCOPED_TRACE(std::string(name_of(f.call)) + " of ..." + f.tail);
        mem_file_system disk;
        disk.put_file("/w/keep", "kept");
        faulty_file_system fs(disk);
        // The fault stays set after it strikes, so the clean-up has to succeed while that kind of
        // call still fails on that path.
        fs.fail(f.call, ends_with(f.tail), EIO);
        text_store out(fs, root);
        const copy_result written = out.write_records(sample(), {}, {});
        EXPECT_FALSE(written.ok);
        EXPECT_TRUE(fs.struck());
        EXPECT_EQ(disk.dump("/w"), (files{{"keep", "kept"}}));
        // A dump holds files only and would not show an empty directory, so the names are listed
        // too. The listing goes to the disk itself, past the fault.
        const auto names = names_in(disk, "/w");
        ASSERT_TRUE(names.ok());
        EXPECT_EQ(*names, std::vector<std::string>{"keep"}) << "no directory left either";
    }
}

TEST(copy_records, every_file_written_is_the_owners_alone_whatever_the_umask) {
    namespace fs = std::filesystem;
    // Masks 0277 and 0477 take bits from the owner: a file created as 0600 would end as 0400 or
    // 0200. Mask 0 removes nothing, so a mode that is too wide would show. The trace prints the
    // mask in decimal, 022 as 18.
    for (const unsigned mask : {022u, 0u, 0277u, 0477u}) {
        const std::string context = "umask " + std::to_string(mask);
        const temp_dir dir;
        posix_file_system disk;
        {
            const scoped_umask umask(mask);
            text_store out(disk, dir.data_root());
            const copy_result written = out.write_records(sample(), {}, {});
            ASSERT_TRUE(written.ok) << context << ": " << written.refusal;
        }
        int files = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir.data_root())) {
            EXPECT_EQ(mode_of(e.path()), e.is_directory() ? 0700u : 0600u)
                << context << ": " << e.path();
            files += e.is_regular_file() ? 1 : 0;
        }
        // Without the count, a walk that met no files would pass.
        EXPECT_EQ(files, 2 + 13) << context;
    }
}

TEST(copy_records, a_stop_asked_for_takes_back_what_was_written) {
    mem_file_system disk;
    disk.put_file("/w/keep", "");
    text_store out(disk, root);
    int told = 0;
    // The stop is true only while told is 1. A writer that went on to report a second step would
    // find it false again, so told staying at 1 shows that the stop was heeded straight after the
    // first report.
    const copy_result written = out.write_records(
        sample(), [&](int, int) { ++told; }, [&] { return told == 1; });
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(*names_in(disk, "/w"), std::vector<std::string>{"keep"});
}

TEST(copy_records, nothing_is_written_where_something_is) {
    mem_file_system disk;
    // This puts a file inside root, so the target directory already exists before the write.
    disk.put_file(root + "/notes", "mine");
    text_store out(disk, root);
    const copy_result written = out.write_records(sample(), {}, {});
    EXPECT_FALSE(written.ok);
    EXPECT_NE(written.refusal.find("exists"), std::string::npos) << written.refusal;
    EXPECT_EQ(disk.dump(root), (files{{"notes", "mine"}}));
}

}  // namespace
}  // namespace railway::testing
