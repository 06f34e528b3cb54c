// The real file system below a held data directory: no link is followed, nothing climbs out,
// nothing blocks, and what it makes is private, whatever the umask.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "store/file_system.hpp"
#include "support/bounded_run.hpp"
#include "support/forwarding_file_system.hpp"
#include "support/hostile_names.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

namespace fs = std::filesystem;

// A link where a directory is wanted is refused as not a directory, elsewhere as a link.
bool refused_as_link(int r) {
    return r == -ELOOP || r == -ENOTDIR;
}

// Each test gets a fresh directory with two siblings: the root that the desk would use, and an
// "elsewhere" whose t3.txt reads "theirs". Tests plant links from the first into the second and
// then look in "elsewhere" for damage. The constructor only prepares the disk; a test that needs
// the descriptor calls hold() itself, after or before planting its links.
class held_root_test : public ::testing::Test {
  protected:
    held_root_test() {
        fs::create_directory(root_path());
        fs::create_directory(elsewhere());
        write_text(elsewhere() / "t3.txt", "theirs");
    }

    [[nodiscard]] std::string root() const { return dir.str() + "/railway dbs"; }
    [[nodiscard]] fs::path root_path() const { return root(); }
    [[nodiscard]] fs::path elsewhere() const { return dir.path() / "elsewhere"; }

    // Opens the root by its path and pairs the descriptor with that path in `at`. The assertion
    // leaves only this helper when it fails, not the test that called it. A test may call it again
    // to look the path up anew, once it has closed the earlier descriptor.
    void hold() {
        root_fd = code_of(pfs.open_root(root()));
        ASSERT_GE(root_fd, 0);
        at = {root_fd, root()};
    }

    // Declared first because root() is built on it, and so destroyed last, after the file system
    // object.
    temp_dir dir;
    posix_file_system pfs;
    int root_fd = -1;
    held_dir at;
};

// However the operator spells the data directory, what is beneath it is reached through its
// descriptor: the link is refused the same way under every spelling.
TEST_F(held_root_test, a_linked_trains_directory_is_never_entered) {
    // Were the link followed, "trains/t3.txt" would name the file that reads "theirs", so each
    // call below would touch something outside the root.
    fs::create_directory_symlink(elsewhere(), root_path() / "trains");
    write_text(root_path() / "mine.txt", "mine");
    const std::string spellings[] = {
        root(), root() + "/", dir.str() + "/./railway dbs", dir.str() + "//railway dbs",
        dir.str() + "/../" + dir.path().filename().string() + "/railway dbs"};
    for (const std::string& spelled : spellings) {
        SCOPED_TRACE(spelled);
        const int fd = code_of(pfs.open_root(spelled));
        ASSERT_GE(fd, 0);
        const held_dir held{fd, spelled};
        EXPECT_TRUE(refused_as_link(code_of(pfs.open(held, "trains/t3.txt", O_RDONLY, 0))));
        EXPECT_TRUE(refused_as_link(
            code_of(pfs.open(held, "trains/new.txt", O_WRONLY | O_CREAT | O_EXCL, 0600))));
        EXPECT_TRUE(refused_as_link(code_of(pfs.open(held, "trains", O_RDONLY | O_DIRECTORY, 0))));
        EXPECT_TRUE(refused_as_link(code_of(pfs.remove(held, "trains/t3.txt"))));
        // The link itself takes up the name, so mkdir finds it in use and has no need to look
        // where it leads.
        EXPECT_EQ(code_of(pfs.mkdir(held, "trains")), -EEXIST);
        // Both names are beneath the root, but the target goes through the link. As the rename is
        // refused, mine.txt stays in place for the link call and for the next spelling.
        EXPECT_TRUE(refused_as_link(code_of(pfs.rename(held, "mine.txt", "trains/t3.txt"))));
        EXPECT_TRUE(refused_as_link(code_of(pfs.link(held, "mine.txt", "trains/t4.txt"))));
        const auto info = pfs.stat(held, "trains");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->kind, file_kind::symlink);
        EXPECT_EQ(code_of(pfs.close(fd)), 0);
    }
    // The one entry left is t3.txt with its old words: nothing was removed or replaced, and
    // neither new.txt nor t4.txt was made.
    EXPECT_EQ(read_text(elsewhere() / "t3.txt"), "theirs");
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere()), fs::directory_iterator()), 1);
}

TEST_F(held_root_test, a_link_in_place_of_a_file_is_never_opened_and_a_rename_replaces_it) {
    fs::create_symlink(elsewhere() / "t3.txt", root_path() / "t3.txt");
    // The target of this link does not exist. An open with O_CREAT but no O_EXCL would, if it
    // followed the link, make made.txt outside the root.
    fs::create_symlink(elsewhere() / "made.txt", root_path() / "desk.lock");
    hold();
    EXPECT_EQ(code_of(pfs.open(at, "t3.txt", O_RDONLY, 0)), -ELOOP);
    // O_TRUNC would empty the other file at the moment of opening, before any write, so the
    // refusal has to come from the open itself.
    EXPECT_EQ(code_of(pfs.open(at, "t3.txt", O_WRONLY | O_TRUNC, 0)), -ELOOP);
    EXPECT_EQ(code_of(pfs.open(at, "desk.lock", O_RDWR | O_CREAT, 0600)), -ELOOP);
    EXPECT_FALSE(fs::exists(elsewhere() / "made.txt")) << "a dangling link's target was made";

    write_text(root_path() / "temp.txt", "ours");
    // A rename acts on the name and not on what a link there points to, so t3.txt becomes a
    // regular file and the link's old target keeps its text.
    EXPECT_EQ(code_of(pfs.rename(at, "temp.txt", "t3.txt")), 0);
    EXPECT_TRUE(holds_regular_file(root_path() / "t3.txt"));
    EXPECT_EQ(read_text(root_path() / "t3.txt"), "ours");
    EXPECT_EQ(read_text(elsewhere() / "t3.txt"), "theirs");
}

TEST_F(held_root_test, the_data_directory_itself_may_be_a_link) {
    const std::string via_link = dir.str() + "/link to dbs";
    fs::create_directory_symlink(root_path(), via_link);
    // Only the root's own path may pass through a link. Once it is open, names are looked up
    // beneath the real directory, which is why alice12.txt turns up under root_path().
    const int fd = code_of(pfs.open_root(via_link));
    ASSERT_GE(fd, 0);
    const int made =
        code_of(pfs.open({fd, via_link}, "alice12.txt", O_WRONLY | O_CREAT | O_EXCL, 0600));
    ASSERT_GE(made, 0);
    EXPECT_EQ(code_of(pfs.close(made)), 0);
    EXPECT_TRUE(holds_regular_file(root_path() / "alice12.txt"));
    const auto by_path = pfs.stat_path(via_link);
    ASSERT_TRUE(by_path);
    EXPECT_EQ(by_path->kind, file_kind::directory) << "the operator's own link is followed";
    EXPECT_EQ(code_of(pfs.close(fd)), 0);
}

// A part is refused when it is empty, "." or "..": "trains//x", "/" and "trains/" all hold an
// empty part. Dots within a longer name are harmless to the lookup, so "..x/.y" passes.
TEST(below_check, takes_only_the_one_spelling_of_a_name_beneath_a_directory) {
    const struct {
        std::string_view below;
        int expected;
    } cases[] = {
        {"alice.txt", 0},     {"trains/t0.txt", 0},   {"a/b/c", 0},      {"..x/.y", 0},
        {"", -EINVAL},        {".", -EINVAL},         {"..", -EINVAL},   {"/etc/passwd", -EINVAL},
        {"a/../b", -EINVAL},  {"trains//x", -EINVAL}, {"./a", -EINVAL},  {"a/.", -EINVAL},
        {"trains/", -EINVAL}, {"/", -EINVAL},         {"a/..", -EINVAL}, {"../a", -EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.below);
        EXPECT_EQ(check_below(c.below), c.expected);
    }
}

TEST_F(held_root_test, a_name_spelled_any_other_way_than_the_desks_is_refused) {
    hold();
    fs::create_directory(root_path() / "trains");
    write_text(root_path() / "trains" / "t0.txt", "ours");
    const std::string outside = dir.str() + "/escaped.txt";
    const std::string spellings[] = {
        "../escaped.txt",
        "trains/../../escaped.txt",
        "trains/../t0.txt",
        "./trains/t0.txt",
        "trains/./t0.txt",
        "trains//t0.txt",
        "/trains/t0.txt",
        "trains/",
        "",
        ".",
        "trains/t0.txt/",
        "trains/.",
        "..",
        outside,
    };
    for (const std::string& below : spellings) {
        SCOPED_TRACE(below);
        // With O_CREAT and O_TRUNC, a spelling let through would leave a trace: a new file, or an
        // emptied t0.txt. The checks after the loop look for both.
        EXPECT_EQ(code_of(pfs.open(at, below, O_WRONLY | O_CREAT | O_TRUNC, 0600)), -EINVAL);
        EXPECT_EQ(errno_of(pfs.stat(at, below)), EINVAL);
        EXPECT_EQ(code_of(pfs.remove(at, below)), -EINVAL);
        EXPECT_EQ(code_of(pfs.mkdir(at, below)), -EINVAL);
        EXPECT_EQ(code_of(pfs.remove_dir(at, below)), -EINVAL);
        // The source is a good name that exists, so the EINVAL can only be owed to the target.
        EXPECT_EQ(code_of(pfs.rename(at, "trains/t0.txt", below)), -EINVAL);
        EXPECT_EQ(code_of(pfs.link(at, "trains/t0.txt", below)), -EINVAL);
    }
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_EQ(read_text(root_path() / "trains" / "t0.txt"), "ours");
    EXPECT_EQ(std::distance(fs::directory_iterator(root_path()), fs::directory_iterator()), 1);
    // The desk's own spelling still reaches the file.
    const int fd = code_of(pfs.open(at, "trains/t0.txt", O_RDONLY, 0));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(code_of(pfs.close(fd)), 0);
}

TEST_F(held_root_test, a_fifo_opens_at_once_and_shows_what_it_is) {
    ASSERT_TRUE(make_hostile(hostile_kind::fifo, root_path() / "t3.txt", {}));
    hold();
    // Opening a FIFO to read normally waits for a writer, which would hang the whole test, so the
    // steps run under a bound. The number returned tells which step failed: 1 the open, 2 the
    // kind, 3 the writer's refusal. The reading end is closed before the writer tries, or ENXIO
    // would not come.
    const auto opened = run_bounded([&] {
        const int fd = code_of(pfs.open(at, "t3.txt", O_RDONLY, 0));
        if (fd < 0) return 1;
        const auto info = pfs.fstat(fd);
        (void)pfs.close(fd);
        if (!info || info->kind != file_kind::other) return 2;
        // Nobody reads: a writer is refused rather than kept waiting.
        return code_of(pfs.open(at, "t3.txt", O_WRONLY, 0)) == -ENXIO ? 0 : 3;
    });
    ASSERT_TRUE(opened) << "opening a FIFO blocked";
    EXPECT_EQ(*opened, 0);
}

TEST_F(held_root_test, the_held_directory_is_the_one_used_after_its_path_is_moved) {
    hold();
    const auto before = pfs.fstat(root_fd);
    ASSERT_TRUE(before);
    fs::rename(root_path(), dir.path() / "moved");
    // A new directory under the old path gives a lookup by path somewhere to succeed, so a.txt
    // would show up here if the descriptor were not used.
    fs::create_directory(root_path());

    const int fd = code_of(pfs.open(at, "a.txt", O_WRONLY | O_CREAT | O_EXCL, 0600));
    ASSERT_GE(fd, 0);
    EXPECT_EQ(code_of(pfs.close(fd)), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "moved/a.txt"));
    EXPECT_FALSE(fs::exists(root_path() / "a.txt"));
    // The root's own path is looked up afresh: it names another directory now.
    const auto now = pfs.stat_path(root());
    ASSERT_TRUE(now);
    EXPECT_NE(now->inode, before->inode);

    // Opening the same path again now reaches the new directory, so b.txt lands there while a.txt
    // stays in the moved one.
    EXPECT_EQ(code_of(pfs.close(root_fd)), 0);
    hold();
    const int after = code_of(pfs.open(at, "b.txt", O_WRONLY | O_CREAT | O_EXCL, 0600));
    ASSERT_GE(after, 0);
    EXPECT_EQ(code_of(pfs.close(after)), 0);
    EXPECT_TRUE(fs::exists(root_path() / "b.txt"));
}

TEST_F(held_root_test, directories_are_made_0700_whatever_the_umask) {
    hold();
    // The mask 0277 is the telling one: a plain mkdir with 0700 would leave 0500, which the owner
    // could not write in. The names carry the mask in decimal, as made18, made0 and made191, so
    // that no two passes collide.
    for (const unsigned mask : {022u, 0u, 0277u}) {
        const scoped_umask umask(mask);
        const std::string made = "made" + std::to_string(mask);
        ASSERT_EQ(code_of(pfs.mkdir(at, made)), 0) << mask;
        EXPECT_EQ(mode_of(root() + "/" + made), 0700u) << mask;
    }
}

}  // namespace
}  // namespace railway::testing
