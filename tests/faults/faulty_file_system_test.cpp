// The faults the fault tests aim: each kind of call fails where it is aimed and only there,
// the nth or from then on, and stacked on the file system in memory an error can meet a kill.
#include "support/faulty_file_system.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "store/file_ops.hpp"
#include "support/mem_file_system.hpp"
#include "support/stopping_file_system.hpp"

namespace railway::testing {
namespace {

using files = std::map<std::string, std::string>;

// A disk with /d/a.txt and /d/b.txt, and the failing file system on it.
struct faulty_disk {
    // The files go straight onto the disk, past the failing layer. They also bring /d into being,
    // so it can be opened only after them.
    faulty_disk() {
        disk.put_file("/d/a.txt", "a");
        disk.put_file("/d/b.txt", "b");
        at = {code_of(fs.open_root("/d")), "/d"};
    }
    // Declared before fs, which is built on it: members are made in the order they are declared.
    mem_file_system disk;
    faulty_file_system fs{disk};
    // /d, held: the names below are beneath it.
    held_dir at;
};

// A call of one kind that names <name> beneath the held /d or a name beside it (<name>.dir to
// list or to hold as the root); a call on a descriptor opens it first.
struct aimed_call {
    fs_call call;
    // Gives zero or more when the call worked and the negated errno when it failed, so one
    // comparison serves every kind of call.
    std::function<long(file_system&, const held_dir&, const std::string&)> make;
};

// Opens for reading and writing, so the same descriptor serves any of the calls made on it. If the
// open fails, its error is returned and then is not run; the result of the close is dropped, as it
// is not what is being tested.
long on_open(file_system& fs, const held_dir& at, const std::string& path,
             const std::function<long(int)>& then) {
    const int fd = code_of(fs.open(at, path, O_RDWR, 0));
    if (fd < 0) return fd;
    const long r = then(fd);
    (void)fs.close(fd);
    return r;
}

// One row for each kind of call. The names a row makes up begin with the name it is given, such as
// a.txt.moved, so a filter on the start of the path catches them too.
const aimed_call aimed_calls[] = {
    {fs_call::open, [](file_system& fs, const held_dir& d,
                       const std::string& p) { return on_open(fs, d, p, [](int) { return 0L; }); }},
    {fs_call::read,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         return on_open(fs, d, p, [&](int fd) {
             char c;
             return code_of(fs.read(fd, std::span<char>(&c, 1)));
         });
     }},
    {fs_call::write,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         return on_open(fs, d, p,
                        [&](int fd) { return code_of(fs.write(fd, std::string_view("x"))); });
     }},
    {fs_call::fsync,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         return on_open(fs, d, p, [&](int fd) { return long{code_of(fs.fsync(fd))}; });
     }},
    {fs_call::close,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         // This does not go through on_open, which would throw away the very result wanted here.
         const int fd = code_of(fs.open(d, p, O_RDONLY, 0));
         return fd < 0 ? fd : long{code_of(fs.close(fd))};
     }},
    {fs_call::lock,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         return on_open(fs, d, p,
                        [&](int fd) { return long{code_of(fs.lock(fd, lock_kind::exclusive))}; });
     }},
    {fs_call::rename,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         return long{code_of(fs.rename(d, p, p + ".moved"))};
     }},
    {fs_call::link,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         return long{code_of(fs.link(d, p, p + ".linked"))};
     }},
    {fs_call::remove, [](file_system& fs, const held_dir& d,
                         const std::string& p) { return long{code_of(fs.remove(d, p))}; }},
    {fs_call::mkdir, [](file_system& fs, const held_dir& d,
                        const std::string& p) { return long{code_of(fs.mkdir(d, p + ".new"))}; }},
    {fs_call::open_root,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         // open_root takes a whole path and not a name beneath a held directory, so the path is
         // put together here. The test has to have made the .dir directory beforehand.
         const int fd = code_of(fs.open_root(d.path + "/" + p + ".dir"));
         if (fd >= 0) (void)fs.close(fd);
         return fd < 0 ? long{fd} : 0L;
     }},
    {fs_call::stat,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         const auto info = fs.stat(d, p);
         return info ? 0L : -long{info.failure().error};
     }},
    {fs_call::fstat,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         return on_open(fs, d, p, [&](int fd) {
             const auto info = fs.fstat(fd);
             return info ? 0L : -long{info.failure().error};
         });
     }},
    {fs_call::fchmod,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         return on_open(fs, d, p, [&](int fd) { return long{code_of(fs.fchmod(fd, 0600))}; });
     }},
    {fs_call::ftruncate,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         return on_open(fs, d, p, [&](int fd) { return long{code_of(fs.ftruncate(fd, 0))}; });
     }},
    {fs_call::remove_dir,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         (void)fs.mkdir(d, p + ".empty");
         // The directory is made first so that there is one to remove. After a removal that failed
         // it is still there for the next try, which is why the result of the mkdir is not looked
         // at.
         return long{code_of(fs.remove_dir(d, p + ".empty"))};
     }},
    {fs_call::sync_all,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         return on_open(fs, d, p, [&](int fd) { return long{code_of(fs.sync_all(fd))}; });
     }},
    {fs_call::list,
     [](file_system& fs, const held_dir& d, const std::string& p) {
         const std::string path = d.path + "/" + p + ".dir";
         const int fd = code_of(fs.open_root(path));
         // A failure here belongs to open_root, not to list; the fault aimed at list strikes only
         // the call below.
         if (fd < 0) return long{fd};
         const auto names = fs.list({fd, path});
         (void)fs.close(fd);
         return names ? 0L : -long{names.failure().error};
     }},
};

TEST(faulty_file_system, a_fault_strikes_its_kind_of_call_on_its_path_only) {
    // A kind of call added without a row in the table makes the counts differ, and the test stops
    // here.
    ASSERT_EQ(std::size(aimed_calls), all_fs_calls.size());
    for (const aimed_call& c : aimed_calls) {
        SCOPED_TRACE(name_of(c.call));
        faulty_disk d;
        d.disk.put_file("/d/a.txt.dir/f", "");
        d.disk.put_file("/d/b.txt.dir/f", "");
        // Matching the start of the path is needed because some rows name a.txt only with an
        // ending, as mkdir does with /d/a.txt.new.
        const path_filter names_a("/d/a.txt...",
                                  [](std::string_view p) { return p.starts_with("/d/a.txt"); });
        d.fs.fail(c.call, names_a, EIO);
        EXPECT_GE(c.make(d.fs, d.at, "b.txt"), 0) << "another path";
        // Now every other kind fails on b.txt. The call on a.txt must still meet only its own
        // fault, though it may open and close a file on the way. These are set after the call on
        // b.txt above, which they would have struck.
        for (const fs_call other : all_fs_calls)
            if (other != c.call) d.fs.fail(other, ends_with("/b.txt"), EIO);
        // Taken after the call on b.txt, which may itself have renamed, cut or removed that file.
        const files before = d.disk.dump("/d");
        EXPECT_EQ(c.make(d.fs, d.at, "a.txt"), -EIO);
        EXPECT_EQ(d.disk.dump("/d"), before) << "a failed call changes nothing";
        EXPECT_EQ(c.make(d.fs, d.at, "a.txt"), -EIO) << "from then on";
        // Just the two calls on a.txt: neither the call on b.txt nor the opens and closes around
        // them were struck.
        EXPECT_EQ(d.fs.strikes(), 2);
        d.fs.heal();
        EXPECT_GE(c.make(d.fs, d.at, "a.txt"), 0) << "healed";
    }
}

TEST(faulty_file_system, the_nth_matching_call_fails_once_or_from_then_on) {
    for (const bool persistent : {false, true}) {
        faulty_disk d;
        // Only links that name a.txt are counted. If those of b.txt counted as well, the second
        // match would be the first link of b.txt, and a one-time fault would never reach a.txt.
        d.fs.fail_nth(fs_call::link, ends_with("/a.txt"), 2, EDQUOT, persistent);
        std::vector<int> results;
        for (int i = 0; i < 4; ++i) {
            // Each link gets a new name, l0 to l3, so none can fail because its name is taken.
            results.push_back(code_of(d.fs.link(d.at, "a.txt", "l" + std::to_string(i))));
            (void)d.fs.link(d.at, "b.txt", "m" + std::to_string(i));  // not aimed at
        }
        // The first link works and the second fails in both cases; the third and fourth fail only
        // when the fault persists.
        const std::vector<int> expected =
            persistent ? std::vector{0, -EDQUOT, -EDQUOT, -EDQUOT} : std::vector{0, -EDQUOT, 0, 0};
        EXPECT_EQ(results, expected) << persistent;
    }
}

TEST(faulty_file_system, a_rename_is_aimed_by_either_of_its_names) {
    faulty_disk d;
    // Only the new name of the first rename fits this filter, as a.txt does not end in alpha1.txt.
    // The second rename has neither name fitting and goes through.
    d.fs.fail(fs_call::rename, ends_with("alpha1.txt"), ENOSPC);
    EXPECT_EQ(code_of(d.fs.rename(d.at, "a.txt", "alpha1.txt")), -ENOSPC);
    EXPECT_EQ(code_of(d.fs.rename(d.at, "b.txt", "c.txt")), 0);
    EXPECT_EQ(d.disk.dump("/d"), (files{{"a.txt", "a"}, {"c.txt", "b"}}));
}

TEST(faulty_file_system, a_short_write_writes_half_then_the_next_write_fails) {
    faulty_disk d;
    d.fs.short_write(ends_with("/a.txt"), ENOSPC);
    // O_TRUNC empties the file, so its old "a" is gone and the final content is made of the writes
    // below alone.
    const int fd = code_of(d.fs.open(d.at, "a.txt", O_WRONLY | O_TRUNC, 0));
    ASSERT_GE(fd, 0);
    // Half of six bytes is three, so "abc" is in the file. The next write fails and adds nothing,
    // and the third adds "def" in full.
    EXPECT_EQ(code_of(d.fs.write(fd, std::string_view("abcdef"))), 3);
    EXPECT_EQ(code_of(d.fs.write(fd, std::string_view("def"))), -ENOSPC);
    EXPECT_EQ(code_of(d.fs.write(fd, std::string_view("def"))), 3) << "the fault struck once";
    EXPECT_EQ(code_of(d.fs.close(fd)), 0);
    EXPECT_EQ(d.disk.dump("/d").at("a.txt"), "abcdef");
    // The cut write and the failure that follows it count as one strike.
    EXPECT_EQ(d.fs.strikes(), 1);
}

TEST(faulty_file_system, a_replacement_cut_short_keeps_the_old_content) {
    faulty_disk d;
    d.fs.short_write(ends_with("/temp.txt"), ENOSPC);
    // The new content goes to temp.txt and takes the name a.txt only once it is whole, so a cut
    // write never touches the old file. The dump also shows that temp.txt has been removed.
    EXPECT_EQ(replace_file(d.fs, d.at, {}, "a.txt", "a new and longer content"),
              write_outcome::unchanged);
    EXPECT_EQ(d.disk.dump("/d"), (files{{"a.txt", "a"}, {"b.txt", "b"}}));
}

TEST(faulty_file_system, the_journal_names_the_path_of_each_descriptor) {
    faulty_disk d;
    d.fs.record();
    EXPECT_EQ(replace_file(d.fs, d.at, {}, "a.txt", "new"), write_outcome::written);
    const auto& j = d.fs.journal();
    // Write and fsync are given only a descriptor, so these checks hold only if the path it was
    // opened by is remembered.
    const auto has = [&](fs_call call, const std::string& path) {
        return std::find_if(j.begin(), j.end(), [&](const fs_record& r) {
                   return r.call == call && r.path == path;
               }) != j.end();
    };
    EXPECT_TRUE(has(fs_call::write, "/d/temp.txt"));
    EXPECT_TRUE(has(fs_call::fsync, "/d/temp.txt"));
    EXPECT_TRUE(has(fs_call::fsync, "/d"));
    EXPECT_TRUE(has(fs_call::rename, "/d/a.txt"));
    EXPECT_FALSE(has(fs_call::rename, "/d/temp.txt")) << "the new name comes first";
}

// An error, then a kill while the code deals with it, then a power loss.
TEST(faulty_file_system, stacks_with_a_kill_and_a_power_loss) {
    mem_file_system disk;
    disk.put_file("/d/a.txt", "old");
    // The failing layer sits on top of the stopping one, which sits on the disk, so an error set
    // above can be followed by a kill below while the code is still undoing its work.
    stopping_file_system process(disk);
    faulty_file_system fs(process);
    // Only the flush of the directory fails; that of /d/temp.txt works. The rename has then
    // already been made and has to be undone.
    fs.fail(fs_call::fsync, ends_with("/d"), EIO);
    const held_dir at{code_of(fs.open_root("/d")), "/d"};
    EXPECT_EQ(replace_file(fs, at, {}, "a.txt", "new"), write_outcome::unchanged);
    EXPECT_EQ(disk.dump("/d"), (files{{"a.txt", "old"}})) << "the failed replacement undone";
    // This counts the calls of the whole replacement, the undo included, and so gives the loop its
    // range of points to stop at.
    const long calls = process.mutating_calls();
    ASSERT_GT(calls, 2);
    for (long n = 1; n <= calls; ++n) {
        SCOPED_TRACE(n);
        // Each stop starts from its own copy of the disk, which the undo above left with the old
        // content.
        const auto copy = disk.clone();
        stopping_file_system killed_process(*copy);
        faulty_file_system on_copy(killed_process);
        on_copy.fail(fs_call::fsync, ends_with("/d"), EIO);
        const held_dir copy_at{code_of(on_copy.open_root("/d")), "/d"};
        // Set after the directory is opened, so that the count begins with the replacement itself.
        killed_process.stop_after(n);
        EXPECT_THROW((void)replace_file(on_copy, copy_at, {}, "a.txt", "new"), killed);
        copy->power_loss();
        // The rename was never flushed, so the power loss has to bring back the old file wherever
        // the stop fell. Only a.txt is looked at; a temporary file left by the kill does not
        // matter here.
        const files left = copy->dump("/d");
        EXPECT_EQ(left.at("a.txt"), "old") << "the new content was never made durable";
    }
}

}  // namespace
}  // namespace railway::testing
