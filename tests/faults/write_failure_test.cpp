#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "store/file_ops.hpp"
#include "support/faulty_file_system.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

// Each call a replacement makes, on each path it names, in the order made: the k-th call of
// that kind on that path is the one to aim at.
struct aimed_step {
    fs_call call;
    std::string path;
    int nth;
};

std::vector<aimed_step> steps_of_a_replacement() {
    temp_dir dir;
    posix_file_system disk;
    faulty_file_system fs(disk);
    write_text(dir.path() / "f.txt", "old");
    const unique_file root(fs, fs.open_root(dir.str()));
    fs.record();
    EXPECT_EQ(replace_file(fs, {root.get(), dir.str()}, {}, "f.txt", "new content"),
              write_outcome::written);
    std::map<std::pair<fs_call, std::string>, int> seen;
    std::vector<aimed_step> steps;
    for (const fs_record& r : fs.journal()) {
        // Paths below the directory, so that each run's own directory can be put in front.
        const std::string path = r.path.substr(dir.str().size());
        steps.push_back({r.call, path, ++seen[{r.call, path}]});
    }
    return steps;
}

// Every step of a replacement that can fail, once or cut short, leaves the old content in
// place, or the new one when the replacement says it succeeded.
TEST(replace_file, any_failed_step_leaves_the_old_content) {
    const auto steps = steps_of_a_replacement();
    ASSERT_GT(steps.size(), 8u);
    for (const aimed_step& s : steps) {
        for (const bool cut_short : {false, true}) {
            if (cut_short && s.call != fs_call::write) continue;
            SCOPED_TRACE(std::string(name_of(s.call)) + " " + std::to_string(s.nth) + " on " +
                         s.path + (cut_short ? ", cut short" : ""));
            temp_dir dir;
            posix_file_system disk;
            faulty_file_system fs(disk);
            write_text(dir.path() / "f.txt", "old");
            const unique_file root(fs, fs.open_root(dir.str()));
            if (cut_short)
                fs.short_write(exactly(dir.str() + s.path), EIO);
            else
                fs.fail_nth(s.call, exactly(dir.str() + s.path), s.nth, EIO);
            const write_outcome w =
                replace_file(fs, {root.get(), dir.str()}, {}, "f.txt", "new content");
            EXPECT_TRUE(fs.struck());
            // One fault is always undone; a failed read of the old content costs nothing unless
            // the new one fails too.
            ASSERT_NE(w, write_outcome::unsure);
            EXPECT_EQ(read_text(dir.path() / "f.txt"),
                      w == write_outcome::written ? "new content" : "old");
            EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp.txt"));
        }
    }
}

// The directory flush after the rename fails, and so does the rename that puts the old file
// back: the name holds the new content, and the writer must not be told that nothing changed.
TEST(replace_file, a_failed_flush_whose_undo_fails_too_is_unsure) {
    temp_dir dir;
    posix_file_system disk;
    faulty_file_system fs(disk);
    write_text(dir.path() / "f.txt", "old");
    const unique_file root(fs, fs.open_root(dir.str()));
    fs.fail_once(fs_call::fsync, exactly(dir.str()), EIO);
    // The first rename onto f.txt is the replacement's own: the fault is aimed at the second.
    fs.fail_nth(fs_call::rename, exactly(dir.str() + "/f.txt"), 2, EIO);
    EXPECT_EQ(replace_file(fs, {root.get(), dir.str()}, {}, "f.txt", "new content"),
              write_outcome::unsure);
    EXPECT_EQ(fs.strikes(), 2);
    EXPECT_EQ(read_text(dir.path() / "f.txt"), "new content");
}

// A new file's write says why the step that failed did, as a read does: each step in turn
// fails with an errno of its own.
TEST(write_new_file, a_failed_step_gives_its_own_errno) {
    struct step {
        fs_call call;
        int error;
    };
    constexpr step steps[] = {{fs_call::open, EACCES},
                              {fs_call::fchmod, EPERM},
                              {fs_call::write, ENOSPC},
                              {fs_call::fsync, EIO},
                              {fs_call::close, EDQUOT}};
    for (const step& s : steps) {
        SCOPED_TRACE(std::string(name_of(s.call)));
        temp_dir dir;
        posix_file_system disk;
        faulty_file_system fs(disk);
        const unique_file root(fs, fs.open_root(dir.str()));
        fs.fail_once(s.call, exactly(dir.str() + "/new.txt"), s.error);
        const io_result<void> written =
            write_new_file(fs, {root.get(), dir.str()}, "new.txt", "content");
        EXPECT_TRUE(fs.struck());
        ASSERT_FALSE(written);
        EXPECT_EQ(written.failure().kind, io_error_kind::io_error);
        EXPECT_EQ(errno_of(written), s.error);
    }
    // Cut short, then the disk full: the errno of the write that could not go on.
    temp_dir dir;
    posix_file_system disk;
    faulty_file_system fs(disk);
    const unique_file root(fs, fs.open_root(dir.str()));
    fs.short_write(exactly(dir.str() + "/new.txt"), ENOSPC);
    EXPECT_EQ(errno_of(write_new_file(fs, {root.get(), dir.str()}, "new.txt", "content")), ENOSPC);
}

// The other writes of names come to the same shape: done, or not found, or the errno.
TEST(write_results, directories_made_and_flushed_say_why_not) {
    temp_dir dir;
    posix_file_system disk;
    faulty_file_system fs(disk);
    const unique_file root(fs, fs.open_root(dir.str()));
    const held_dir at{root.get(), dir.str()};
    const std::string sub = dir.str() + "/sub";
    EXPECT_TRUE(make_directory(fs, at, "sub"));
    EXPECT_EQ(errno_of(make_directory(fs, at, "sub")), EEXIST);
    const io_result<void> no_parent = make_directory(fs, at, "gone/sub");
    ASSERT_FALSE(no_parent);
    EXPECT_EQ(no_parent.failure().kind, io_error_kind::not_found);

    EXPECT_TRUE(sync_directory(fs, at, "sub"));
    EXPECT_TRUE(sync_directory(fs, at, {}));
    const io_result<void> missing = sync_directory(fs, at, "gone");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().kind, io_error_kind::not_found);
    fs.fail_once(fs_call::fsync, exactly(sub), EIO);
    EXPECT_EQ(errno_of(sync_directory(fs, at, "sub")), EIO);
    EXPECT_TRUE(fs.struck());

    EXPECT_TRUE(write_new_file(fs, at, "sub/a.txt", "a"));
    EXPECT_EQ(errno_of(write_new_file(fs, at, "sub/a.txt", "again")), EEXIST);
    EXPECT_EQ(read_text(std::filesystem::path(sub) / "a.txt"), "a");
}

}  // namespace
}  // namespace railway::testing
