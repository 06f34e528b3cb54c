// What a killed export left beside the directory asked for is taken away by the next export,
// and nothing else: a call of the clean-up that fails leaves what it could not read as it is,
// and the export is written all the same; a link planted in a partial directory is never
// followed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "store/text_store.hpp"
#include "support/dead_pid.hpp"
#include "support/faulty_file_system.hpp"
#include "support/mem_file_system.hpp"
#include "support/stored_booking.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

using files = std::map<std::string, std::string>;

[[nodiscard]] std::string partial_of(const std::string& dir, pid_t pid) {
    return dir + std::string(partial_dir_infix) + std::to_string(pid);
}

railway_records sample() {
    railway_records r;
    r.accounts = {
        {"alice1", "$tok1", {stored_booking(first_pnr, 12684, 2, {3, 29}, status_confirmed, 1)}}};
    r.next_pnr = first_pnr + 1;
    return r;
}

// The directory written is the records asked for, and keeps every rule.
void expect_written_whole(file_system& disk, const std::string& root) {
    text_store in(disk, root);
    EXPECT_EQ(in.check_invariants(), std::vector<std::string>{});
    const records_result read = in.read_records();
    ASSERT_TRUE(read.records) << read.refusal;
    ASSERT_EQ(read.records->accounts.size(), 1u);
    EXPECT_EQ(read.records->accounts[0].bookings, sample().accounts[0].bookings);
    EXPECT_EQ(read.records->next_pnr, sample().next_pnr);
}

// Each call the clean-up makes on the stale partial directory (or the listing of the parent
// that finds it), but a close, fails from then on: the export is done all the same; what the
// clean-up could not read whole it leaves whole; a removal that fails leaves the rest of what
// it took away gone and no file changed; a partial directory holding what no export writes
// stays as it was.
TEST(stale_partials, a_failing_call_of_the_clean_up_removes_nothing_it_could_not_read) {
    const std::string root = "/w/" + std::string(data_dir_name);
    const std::string stale = partial_of(root, a_dead_pid());
    const std::string foreign = partial_of(root, a_dead_pid());
    const files stale_files = {{"alice1.txt", "$tok"},
                               {"temp.txt", "$to"},
                               {"trains/t0.txt", "0 0 0 0 0\n"},
                               {"trains/PNRdata.txt", "1000000001"}};
    const files foreign_files = {{"alice1.txt", "$tok"}, {"notes.md", "kept"}};
    const auto fresh_disk = [&] {
        auto disk = std::make_unique<mem_file_system>();
        disk->put_file("/w/keep", "kept");
        for (const auto& [name, text] : stale_files) disk->put_file(stale + "/" + name, text);
        for (const auto& [name, text] : foreign_files) disk->put_file(foreign + "/" + name, text);
        return disk;
    };
    const auto on_stale = [&](const std::string& path) {
        return path == stale || path.starts_with(stale + "/");
    };

    // Without a fault the stale directory goes and nothing else does.
    std::set<std::pair<fs_call, std::string>> made;
    {
        const auto disk = fresh_disk();
        faulty_file_system fs(*disk);
        fs.record();
        text_store out(fs, root);
        const copy_result written = out.write_records(sample(), {}, {});
        ASSERT_TRUE(written.ok) << written.refusal;
        EXPECT_EQ(disk->dump(stale), files{});
        EXPECT_FALSE(disk->stat_path(stale).ok()) << "the stale directory itself goes too";
        EXPECT_EQ(disk->dump(foreign), foreign_files);
        for (const fs_record& r : fs.journal())
            if (r.call != fs_call::close &&
                (on_stale(r.path) || (r.call == fs_call::list && r.path == "/w")))
                made.emplace(r.call, r.path);
    }
    for (const fs_call kind : {fs_call::list, fs_call::open, fs_call::fstat, fs_call::stat,
                               fs_call::remove, fs_call::remove_dir})
        EXPECT_TRUE(
            std::any_of(made.begin(), made.end(), [&](const auto& m) { return m.first == kind; }))
            << "the clean-up makes no " << name_of(kind);

    for (const auto& [call, path] : made) {
        SCOPED_TRACE(std::string(name_of(call)) + " of " + path + " failing with EIO");
        const auto disk = fresh_disk();
        faulty_file_system fs(*disk);
        fs.fail(call, exactly(path), EIO);
        text_store out(fs, root);
        const copy_result written = out.write_records(sample(), {}, {});
        EXPECT_TRUE(written.ok) << written.refusal;
        EXPECT_TRUE(fs.struck());
        const bool removing = call == fs_call::remove || call == fs_call::remove_dir;
        const files left = disk->dump(stale);
        if (removing) {
            EXPECT_NE(left, stale_files) << "nothing was taken away";
        } else {
            EXPECT_EQ(left, stale_files) << "taken away unread";
        }
        for (const auto& [name, text] : left) EXPECT_EQ(stale_files.at(name), text) << name;
        EXPECT_EQ(disk->dump(foreign), foreign_files);
        EXPECT_EQ(disk->dump("/w").at("keep"), "kept");
        fs.heal();
        expect_written_whole(*disk, root);
    }
}

// A link put in a stale partial directory, or in place of one, leads the clean-up nowhere:
// what it points at stays as it was, and so does the partial directory that holds it.
TEST(stale_partials, a_planted_link_is_not_followed) {
    namespace sfs = std::filesystem;
    struct planted {
        const char* label;
        // Makes the partial directory at the path, given the directory the links point at.
        void (*plant)(const sfs::path& partial, const sfs::path& theirs);
    };
    const planted cases[] = {
        {"the trains folder a link to a directory",
         [](const sfs::path& partial, const sfs::path& theirs) {
             make_dir(partial);
             write_text(partial / "alice1.txt", "$tok");
             sfs::create_directory_symlink(theirs, partial / trains_dir_name);
         }},
        {"the partial directory a link to a directory",
         [](const sfs::path& partial, const sfs::path& theirs) {
             sfs::create_directory_symlink(theirs, partial);
         }},
        {"a train file a link to a file",
         [](const sfs::path& partial, const sfs::path& theirs) {
             make_dir(partial);
             make_dir(partial / trains_dir_name);
             sfs::create_symlink(theirs / "t0.txt", partial / trains_dir_name / "t0.txt");
         }},
    };
    for (const planted& c : cases) {
        SCOPED_TRACE(c.label);
        const temp_dir dir;
        const sfs::path theirs = dir.path() / "theirs";
        make_dir(theirs);
        write_text(theirs / "alice1.txt", "$theirs");
        write_text(theirs / "t0.txt", "0 0 0 0 0\n");
        const std::string root = dir.data_root();
        const sfs::path partial = partial_of(root, a_dead_pid());
        c.plant(partial, theirs);
        const auto before = snapshot_tree(dir.path());

        posix_file_system disk;
        text_store out(disk, root);
        const copy_result written = out.write_records(sample(), {}, {});
        ASSERT_TRUE(written.ok) << written.refusal;
        auto after = snapshot_tree(dir.path());
        std::erase_if(after, [&](const auto& entry) {
            return entry.first.starts_with(std::string(data_dir_name) + "/") ||
                   entry.first == data_dir_name;
        });
        EXPECT_EQ(after, before);
        expect_written_whole(disk, root);
    }
}

}  // namespace
}  // namespace railway::testing
