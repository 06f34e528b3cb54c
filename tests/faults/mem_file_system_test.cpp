// The durability model that the kill-point tests rely on: if it forgave a missing fsync, they
// would prove nothing.
#include "support/mem_file_system.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "support/stopping_file_system.hpp"

namespace railway::testing {
namespace {

using files = std::map<std::string, std::string>;

// Writes the text in one call and expects the full length back, so a short write fails the test,
// as does an error, which arrives as a negative errno. An ASSERT in a helper leaves only the
// helper; the calling test runs on.
void write_text(file_system& fs, int fd, std::string_view text) {
    ASSERT_EQ(code_of(fs.write(fd, text)), static_cast<long>(text.size()));
}

// The disk's root held, for the paths beneath it; descriptors are cheap here and a power loss
// closes them all, so each call holds it afresh.
held_dir top(file_system& fs) {
    // Paths given with this directory are relative to it, so calls name "d/a.txt" where put_file
    // and dump take "/d/a.txt".
    return {code_of(fs.open_root("/")), "/"};
}

// Makes the names in one directory durable by an fsync on the directory itself. It does not cover
// that directory's own name, which is an entry of its parent: after sync_path of "/d", a newly
// made d still needs sync_path of "/".
void sync_path(mem_file_system& fs, const std::string& path) {
    const int fd = code_of(fs.open_root(path));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(code_of(fs.fsync(fd)), 0);
    EXPECT_EQ(code_of(fs.close(fd)), 0);
}

// Returns a failed open as text, such as "<-2>" where ENOENT is 2, so that a comparison fails and
// shows the error in the same message.
std::string read_all(file_system& fs, const std::string& path) {
    // The leading slash is cut off because the path is looked up beneath the held root.
    const int fd = code_of(fs.open(top(fs), std::string_view(path).substr(1), O_RDONLY, 0));
    if (fd < 0) return "<" + std::to_string(fd) + ">";
    std::string text;
    // The small buffer makes even short files take more than one read: "aXcY" comes as 4 bytes and
    // then 0, so the descriptor's offset has to advance for the loop to end.
    char chunk[4];
    for (long n; (n = code_of(fs.read(fd, chunk))) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    EXPECT_EQ(code_of(fs.close(fd)), 0);
    return text;
}

// Crosses the fsync of the file with that of its directory. The first decides whether the data
// lasts, the second whether the name does, and neither stands in for the other.
TEST(mem_file_system, a_new_file_lasts_as_far_as_it_was_synced) {
    struct with_syncs {
        bool file;
        bool dir;
        files after_power_loss;
    };
    // With the file synced but not its directory, the data is durable yet no durable name leads to
    // it, so the file is gone just as if nothing had been synced. keep.txt is there in each case
    // because put_file makes a file that is durable from the start.
    const with_syncs cases[] = {
        {false, false, {{"keep.txt", "k"}}},
        {true, false, {{"keep.txt", "k"}}},
        // The name reached the disk, the data never did.
        {false, true, {{"keep.txt", "k"}, {"new.txt", ""}}},
        {true, true, {{"keep.txt", "k"}, {"new.txt", "data"}}},
    };
    for (const with_syncs& c : cases) {
        mem_file_system fs;
        fs.put_file("/d/keep.txt", "k");
        const int fd = code_of(fs.open(top(fs), "d/new.txt", O_WRONLY | O_CREAT | O_EXCL, 0666));
        ASSERT_GE(fd, 0);
        write_text(fs, fd, "data");
        if (c.file) {
            EXPECT_EQ(code_of(fs.fsync(fd)), 0);
        }
        EXPECT_EQ(code_of(fs.close(fd)), 0);
        if (c.dir) sync_path(fs, "/d");
        // Before the power loss the running system sees both files in full, whatever was synced;
        // only the loss brings out the difference.
        EXPECT_EQ(fs.dump("/d"), (files{{"keep.txt", "k"}, {"new.txt", "data"}}));
        fs.power_loss();
        EXPECT_EQ(fs.dump("/d"), c.after_power_loss) << c.file << c.dir;
    }
}

// The move is made on two durable files, so a power loss can undo nothing but the change of names.
TEST(mem_file_system, a_rename_or_a_link_lasts_only_once_its_directory_is_synced) {
    // new.txt's data is durable in both; only the names differ.
    const std::function<int(mem_file_system&)> moves[] = {
        [](mem_file_system& fs) { return code_of(fs.rename(top(fs), "d/new.txt", "d/a.txt")); },
        [](mem_file_system& fs) { return code_of(fs.link(top(fs), "d/new.txt", "d/b.txt")); },
    };
    // Indexed by the move, then by synced as 0 or 1. An unsynced rename falls back to both old
    // names with their old contents; a synced one leaves a.txt with the new text and no new.txt.
    // It must never lose both versions of a.txt.
    const files expected[2][2] = {
        {{{"a.txt", "old"}, {"new.txt", "new"}}, {{"a.txt", "new"}}},
        {{{"a.txt", "old"}, {"new.txt", "new"}},
         {{"a.txt", "old"}, {"b.txt", "new"}, {"new.txt", "new"}}},
    };
    for (int move = 0; move < 2; ++move) {
        for (const bool synced : {false, true}) {
            mem_file_system fs;
            fs.put_file("/d/a.txt", "old");
            fs.put_file("/d/new.txt", "new");
            ASSERT_EQ(moves[move](fs), 0);
            if (synced) sync_path(fs, "/d");
            fs.power_loss();
            EXPECT_EQ(fs.dump("/d"), expected[move][synced]) << move << synced;
        }
    }
}

// The file's data and its name in /d are synced in both rounds. What varies is the entry for d in
// the root: without it the whole subtree is lost, however well its contents were synced.
TEST(mem_file_system, a_new_directory_lasts_only_once_its_parent_is_synced) {
    for (const bool parent_synced : {false, true}) {
        mem_file_system fs;
        ASSERT_EQ(code_of(fs.mkdir(top(fs), "d")), 0);
        const int fd = code_of(fs.open(top(fs), "d/f.txt", O_WRONLY | O_CREAT, 0666));
        ASSERT_GE(fd, 0);
        write_text(fs, fd, "x");
        EXPECT_EQ(code_of(fs.fsync(fd)), 0);
        EXPECT_EQ(code_of(fs.close(fd)), 0);
        sync_path(fs, "/d");
        if (parent_synced) sync_path(fs, "/");
        fs.power_loss();
        const files expected = parent_synced ? files{{"d/f.txt", "x"}} : files{};
        EXPECT_EQ(fs.dump("/"), expected);
        // dump lists files and would not show an empty directory, so a second mkdir asks whether d
        // itself survived: -EEXIST if it did, 0 if the name is free again.
        EXPECT_EQ(code_of(fs.mkdir(top(fs), "d")), parent_synced ? -EEXIST : 0);
    }
}

TEST(mem_file_system, rename_replaces_the_target_in_one_step) {
    mem_file_system fs;
    fs.put_file("/d/a.txt", "old");
    fs.put_file("/d/b.txt", "new");
    // Opened before the rename, so the descriptor belongs to the old file and not to the name.
    const int old_fd = code_of(fs.open(top(fs), "d/a.txt", O_RDONLY, 0));
    ASSERT_GE(old_fd, 0);
    ASSERT_EQ(code_of(fs.rename(top(fs), "d/b.txt", "d/a.txt")), 0);
    EXPECT_EQ(fs.dump("/d"), (files{{"a.txt", "new"}}));
    // The replaced file lives on for a descriptor that still has it open.
    char buf[8];
    // The buffer has room for 8 bytes, but the read gives the 3 of "old": the replaced file keeps
    // its length as well as its text.
    EXPECT_EQ(code_of(fs.read(old_fd, buf)), 3);
    EXPECT_EQ(std::string_view(buf, 3), "old");
    EXPECT_EQ(code_of(fs.close(old_fd)), 0);
}

// Truncating and writing through one name must show under the other, and removing one name must
// leave the file to the one that remains.
TEST(mem_file_system, linked_names_share_one_file) {
    mem_file_system fs;
    fs.put_file("/d/a.txt", "one");
    ASSERT_EQ(code_of(fs.link(top(fs), "d/a.txt", "d/b.txt")), 0);
    const int fd = code_of(fs.open(top(fs), "d/b.txt", O_WRONLY | O_TRUNC, 0));
    ASSERT_GE(fd, 0);
    write_text(fs, fd, "two");
    EXPECT_EQ(code_of(fs.close(fd)), 0);
    EXPECT_EQ(read_all(fs, "/d/a.txt"), "two");
    ASSERT_EQ(code_of(fs.remove(top(fs), "d/b.txt")), 0);
    EXPECT_EQ(read_all(fs, "/d/a.txt"), "two");
}

// The clone has to carry over both the current state and the durable one, and share no file with
// its source.
TEST(mem_file_system, a_clone_is_the_same_disk_and_goes_its_own_way) {
    mem_file_system fs;
    fs.put_file("/d/a.txt", "durable");
    ASSERT_EQ(code_of(fs.link(top(fs), "d/a.txt", "d/b.txt")), 0);  // not durable yet
    const auto copy = fs.clone();
    const int fd = code_of(copy->open(top(*copy), "d/b.txt", O_WRONLY | O_APPEND, 0));
    ASSERT_GE(fd, 0);
    // Written through b.txt but expected under both names, which shows that the clone kept them as
    // links to one file.
    write_text(*copy, fd, "+");
    EXPECT_EQ(copy->dump("/d"), (files{{"a.txt", "durable+"}, {"b.txt", "durable+"}}));
    EXPECT_EQ(fs.dump("/d"), (files{{"a.txt", "durable"}, {"b.txt", "durable"}}));
    copy->power_loss();
    // The "+" was never synced and neither was the name b.txt, so the clone falls back to what was
    // durable before it was made.
    EXPECT_EQ(copy->dump("/d"), (files{{"a.txt", "durable"}}));
}

// Each call runs on a fresh disk with the files a.txt and b.txt and the empty directory e in /d.
// It must give the negated errno of its row and leave the files as they were.
TEST(mem_file_system, calls_fail_as_posix_says) {
    struct failing_call {
        const char* what;
        std::function<long(mem_file_system&)> call;
        long error;
    };
    const failing_call cases[] = {
        {"O_EXCL on a name that exists",
         [](auto& fs) {
             return code_of(fs.open(top(fs), "d/a.txt", O_WRONLY | O_CREAT | O_EXCL, 0666));
         },
         -EEXIST},
        {"open of a missing file",
         [](auto& fs) { return code_of(fs.open(top(fs), "d/x.txt", O_RDONLY, 0)); }, -ENOENT},
        {"create in a missing directory",
         [](auto& fs) { return code_of(fs.open(top(fs), "x/a.txt", O_WRONLY | O_CREAT, 0666)); },
         -ENOENT},
        {"a directory opened for writing",
         [](auto& fs) { return code_of(fs.open(top(fs), "d", O_WRONLY, 0)); }, -EISDIR},
        {"a file opened as a directory",
         [](auto& fs) { return code_of(fs.open(top(fs), "d/a.txt", O_RDONLY | O_DIRECTORY, 0)); },
         -ENOTDIR},
        {"mkdir of a name that exists", [](auto& fs) { return code_of(fs.mkdir(top(fs), "d")); },
         -EEXIST},
        {"mkdir in a missing directory", [](auto& fs) { return code_of(fs.mkdir(top(fs), "x/y")); },
         -ENOENT},
        {"link onto a name that exists",
         [](auto& fs) { return code_of(fs.link(top(fs), "d/a.txt", "d/b.txt")); }, -EEXIST},
        {"link of a missing file",
         [](auto& fs) { return code_of(fs.link(top(fs), "d/x.txt", "d/y.txt")); }, -ENOENT},
        {"rename of a missing file",
         [](auto& fs) { return code_of(fs.rename(top(fs), "d/x.txt", "d/a.txt")); }, -ENOENT},
        {"rename of a file over a directory",
         [](auto& fs) { return code_of(fs.rename(top(fs), "d/a.txt", "d/e")); }, -EISDIR},
        {"remove of a missing file",
         [](auto& fs) { return code_of(fs.remove(top(fs), "d/x.txt")); }, -ENOENT},
        {"a path that climbs back in",
         [](auto& fs) { return code_of(fs.open(top(fs), "d/../d/a.txt", O_WRONLY | O_TRUNC, 0)); },
         -EINVAL},
        {"a path with a doubled slash",
         [](auto& fs) { return code_of(fs.remove(top(fs), "d//a.txt")); }, -EINVAL},
        {"remove of a directory", [](auto& fs) { return code_of(fs.remove(top(fs), "d/e")); },
         -EISDIR},
        {"read of a closed descriptor",
         [](auto& fs) {
             char c;
             // No descriptor has been opened under this number on the fresh disk.
             return code_of(fs.read(99, std::span<char>(&c, 1)));
         },
         -EBADF},
    };
    for (const failing_call& c : cases) {
        mem_file_system fs;
        fs.put_file("/d/a.txt", "a");
        fs.put_file("/d/b.txt", "b");
        ASSERT_EQ(code_of(fs.mkdir(top(fs), "d/e")), 0);
        EXPECT_EQ(c.call(fs), c.error) << c.what;
        // This catches a call that reports its error after doing damage: the climbing path carries
        // O_TRUNC, so an open that went through would leave a.txt empty.
        EXPECT_EQ(fs.dump("/d"), (files{{"a.txt", "a"}, {"b.txt", "b"}})) << c.what;
    }
}

// Reading "a" moves the first descriptor to offset 1, so its X overwrites the b and gives "aXc".
// The second has read nothing, yet O_APPEND puts its Y at offset 3, the end, and not at its own
// start.
TEST(mem_file_system, descriptors_keep_their_own_offsets_and_append_goes_to_the_end) {
    mem_file_system fs;
    fs.put_file("/f.txt", "abc");
    const int a = code_of(fs.open(top(fs), "f.txt", O_RDWR, 0));
    const int b = code_of(fs.open(top(fs), "f.txt", O_WRONLY | O_APPEND, 0));
    char c;
    EXPECT_EQ(code_of(fs.read(a, std::span<char>(&c, 1))), 1);
    write_text(fs, a, "X");
    write_text(fs, b, "Y");
    EXPECT_EQ(read_all(fs, "/f.txt"), "aXcY");
    EXPECT_EQ(code_of(fs.close(a)), 0);
    EXPECT_EQ(code_of(fs.close(b)), 0);
}

// The stop strikes once the third mutating call has taken effect, not in place of it. The sweeps
// depend on this: stopping after call n must leave the work of all n calls on the disk.
TEST(stopping_file_system, a_stop_strikes_after_the_chosen_mutating_call) {
    mem_file_system disk;
    stopping_file_system fs(disk);
    // Put on the disk directly, past the counting wrapper, so it uses up none of the three calls.
    disk.put_file("/f.txt", "abc");
    fs.stop_after(3);
    const int fd = code_of(fs.open(top(fs), "g.txt", O_WRONLY | O_CREAT, 0666));  // 1
    ASSERT_GE(fd, 0);
    const auto names = fs.list(top(fs));
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"f.txt", "g.txt"}));
    EXPECT_EQ(read_all(fs, "/f.txt"), "abc");  // reads, plain opens and closes do not count
    write_text(fs, fd, "1");                   // 2
    // The exception comes after the write, so the "2" is in the file: g.txt reads "12" below.
    EXPECT_THROW((void)fs.write(fd, std::string_view("2")), killed);
    EXPECT_EQ(fs.mutating_calls(), 3);
    EXPECT_TRUE(fs.stopped());
    // A stopped process does nothing more.
    EXPECT_EQ(code_of(fs.write(fd, std::string_view("3"))), -EIO);
    EXPECT_EQ(code_of(fs.remove(top(fs), "f.txt")), -EIO);
    // Calls refused after the stop are not counted either.
    EXPECT_EQ(fs.mutating_calls(), 3);
    disk.end_process();
    EXPECT_EQ(code_of(disk.write(fd, std::string_view("4"))), -EBADF) << "its descriptors are gone";
    EXPECT_EQ(disk.dump("/"), (files{{"f.txt", "abc"}, {"g.txt", "12"}}));
    disk.power_loss();
    // Neither g.txt nor its name was synced, so the power loss takes the whole file, while f.txt
    // was durable from the start.
    EXPECT_EQ(disk.dump("/"), (files{{"f.txt", "abc"}}));
}

// Identity goes with the inode, not the path: links share one, separate files differ, and a
// directory keeps its own when it is renamed.
TEST(mem_file_system, tells_kinds_modes_and_inodes_as_the_real_one_does) {
    mem_file_system fs;
    fs.put_file("/d/a.txt", "a");
    const int root = code_of(fs.open_root("/d"));
    ASSERT_GE(root, 0);
    // Kept until the end, to be compared with what the path /d and the moved directory show after
    // the rename.
    const auto dir = fs.fstat(root);
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->kind, file_kind::directory);
    const int made = code_of(fs.open(top(fs), "d/b.txt", O_WRONLY | O_CREAT | O_EXCL, 0600));
    ASSERT_GE(made, 0);
    // The mode holds the permission bits alone, without the file type, and is exactly what open
    // was given.
    EXPECT_EQ(fs.fstat(made)->mode, 0600u);
    EXPECT_EQ(code_of(fs.fchmod(made, 0640)), 0);
    EXPECT_EQ(fs.stat(top(fs), "d/b.txt")->mode, 0640u);
    EXPECT_EQ(code_of(fs.close(made)), 0);
    ASSERT_EQ(code_of(fs.link(top(fs), "d/b.txt", "d/c.txt")), 0);
    EXPECT_EQ(fs.stat(top(fs), "d/b.txt")->inode, fs.stat(top(fs), "d/c.txt")->inode)
        << "links share a file";
    EXPECT_NE(fs.stat(top(fs), "d/a.txt")->inode, fs.stat(top(fs), "d/b.txt")->inode);
    EXPECT_EQ(fs.stat(top(fs), "d/a.txt")->kind, file_kind::regular);
    EXPECT_EQ(fs.stat(top(fs), "d/gone.txt").failure().kind, io_error_kind::not_found);
    // A directory moved away leaves its path to whatever is made there next.
    ASSERT_EQ(code_of(fs.rename(top(fs), "d", "moved")), 0);
    ASSERT_EQ(code_of(fs.mkdir(top(fs), "d")), 0);
    EXPECT_NE(fs.stat(top(fs), "d")->inode, dir->inode);
    EXPECT_EQ(fs.stat(top(fs), "moved")->inode, dir->inode);
    // mkdir takes no mode here; a new directory is open to its owner only.
    EXPECT_EQ(fs.stat(top(fs), "d")->mode, 0700u);
    EXPECT_EQ(code_of(fs.close(root)), 0);
}

}  // namespace
}  // namespace railway::testing
