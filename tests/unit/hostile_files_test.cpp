// Reads of a file, whole or in pieces, and durable writes where someone has put a link, a FIFO,
// a socket, a directory or a device in place of a file: nothing is read from it or written
// through it, and a write puts a regular file of the desk's own in its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include "store/file_ops.hpp"
#include "support/bounded_run.hpp"
#include "support/forwarding_file_system.hpp"
#include "support/hostile_names.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty data directory, opened once and named through the held handle, next to
// a file outside it that hostile links can point to.
class hostile_files : public ::testing::Test {
  protected:
    hostile_files() {
        fs::create_directory(root_path());
        write_text(outside(), "theirs");
        // The directory has to exist before it is opened. The held_dir carries the same descriptor
        // that the destructor closes, so it must not be used after that.
        root_fd = code_of(pfs.open_root(root()));
        at = {root_fd, root()};
    }
    // The body runs before the members are destroyed, so the descriptor is closed while pfs still
    // exists and before the temporary directory goes.
    ~hostile_files() override { (void)pfs.close(root_fd); }

    [[nodiscard]] std::string root() const { return dir.str() + "/railway dbs"; }
    [[nodiscard]] fs::path root_path() const { return root(); }
    [[nodiscard]] fs::path outside() const { return dir.path() / "outside.txt"; }

    // Whatever the desk did, the file outside is as it was and no link's target was made.
    void expect_outside_untouched(const std::string& context) const {
        EXPECT_EQ(read_text(outside()), "theirs") << context;
        EXPECT_FALSE(fs::exists(dir.path() / "outside.txt.not-there")) << context;
    }

    temp_dir dir;
    posix_file_system pfs;
    int root_fd = -1;
    held_dir at;
};

TEST_F(hostile_files, a_read_whole_or_in_pieces_reads_only_a_regular_file_and_never_blocks) {
    // Each way a file is read: whole, or in pieces as a start compares a train file.
    const auto whole = [&](std::string_view name) -> io_result<bool> {
        // Reduces a successful read to true, so that both ways of reading have the same result
        // type and one check serves them.
        const auto text = read_file(pfs, at, name);
        if (!text) return text.failure();
        return true;
    };
    const auto in_pieces = [&](std::string_view name) {
        // The callback accepts every piece, so a read that ends early can only have failed.
        std::array<char, 4> piece{};
        return read_file_in_pieces(pfs, at, name, piece, [](std::string_view) { return true; });
    };
    for (const bool pieces : {false, true}) {
        for (const hostile_name& h : hostile_names()) {
            const std::string label = std::string(h.label) + (pieces ? ", in pieces" : ", whole");
            // The name differs for each kind and way of reading, such as "t2.txt" and "t2p.txt"
            // for kind 2, so nothing has to be cleared between rounds.
            const fs::path name = root_path() / (std::string("t") + std::to_string(int(h.kind)) +
                                                 (pieces ? "p" : "") + ".txt");
            ASSERT_TRUE(make_hostile(h.kind, name, outside())) << label;
            const auto error = run_bounded([&] {
                const std::string file = name.filename().string();
                const io_result<bool> read = pieces ? in_pieces(file) : whole(file);
                // 200 means that the read succeeded and 201 that it failed in another way than an
                // input error. Otherwise the system's error number is returned, to be compared
                // with the one for this kind of file.
                if (read) return 200;
                if (read.failure().kind != io_error_kind::io_error) return 201;
                return read.failure().error;
            });
            ASSERT_TRUE(error) << label << ": the read blocked";
            EXPECT_EQ(*error, read_error_of(h.kind)) << label;
        }
    }
    expect_outside_untouched("reads");
}

TEST_F(hostile_files, a_file_read_in_pieces_is_given_in_order_until_no_more_is_wanted) {
    const std::string text = "0 0 0 0 2\nalice1 1000000004\nbobby22 1000000005\n";
    write_text(root_path() / "t3.txt", text);
    // The text has 47 bytes, so a buffer of five needs at least ten pieces, and the lines run
    // across their boundaries.
    std::array<char, 5> piece{};
    std::string given;
    std::size_t largest = 0;
    const auto all = read_file_in_pieces(pfs, at, "t3.txt", piece, [&](std::string_view p) {
        // The buffer is far smaller than the file and is filled again and again, so each piece is
        // copied out while it is being given.
        given += p;
        largest = std::max(largest, p.size());
        return true;
    });
    ASSERT_TRUE(all);
    EXPECT_TRUE(*all);
    EXPECT_EQ(given, text);
    EXPECT_LE(largest, piece.size());
    // Told to stop after the first piece, it reads no further and says it stopped.
    std::size_t pieces = 0;
    const auto stopped = read_file_in_pieces(pfs, at, "t3.txt", piece, [&](std::string_view) {
        ++pieces;
        return false;
    });
    ASSERT_TRUE(stopped);
    // Stopping early is not a failure: the result holds a value, and that value is false. It is
    // true only when the callback wanted everything to the end.
    EXPECT_FALSE(*stopped);
    EXPECT_EQ(pieces, 1u);
}

TEST_F(hostile_files, a_write_renames_a_regular_file_over_the_name_never_writes_through_it) {
    for (const hostile_name& h : hostile_names()) {
        fs::remove_all(root_path() / "t3.txt");
        ASSERT_TRUE(make_hostile(h.kind, root_path() / "t3.txt", outside())) << h.label;
        const auto written = run_bounded([&] {
            // The child can hand back only a number, so 0 stands for a completed write and 1 for
            // any other outcome.
            return (replace_file(pfs, at, {}, "t3.txt", "0 0 0 0 0\n") == write_outcome::written)
                       ? 0
                       : 1;
        });
        ASSERT_TRUE(written) << h.label << ": the write blocked";
        if (h.kind == hostile_kind::directory) {
            // A directory cannot be renamed over, and is never removed.
            EXPECT_EQ(*written, 1) << h.label;
            EXPECT_TRUE(fs::is_directory(root_path() / "t3.txt")) << h.label;
        } else {
            EXPECT_EQ(*written, 0) << h.label;
            EXPECT_TRUE(holds_regular_file(root_path() / "t3.txt")) << h.label;
            EXPECT_EQ(read_text(root_path() / "t3.txt"), "0 0 0 0 0\n") << h.label;
        }
        // Neither temporary name may remain, whether the write succeeded or met a directory.
        // Asking about the name itself also catches a dangling link.
        EXPECT_FALSE(fs::exists(fs::symlink_status(root_path() / "temp.txt"))) << h.label;
        EXPECT_FALSE(fs::exists(fs::symlink_status(root_path() / "prev.txt"))) << h.label;
        expect_outside_untouched(h.label);
    }
}

TEST_F(hostile_files, only_the_desks_own_temporary_names_are_removed_and_only_as_regular_files) {
    for (const char* own : {"temp.txt", "prev.txt"}) {
        for (const hostile_name& h : hostile_names()) {
            const std::string context = std::string(own) + " as " + h.label;
            // The old text is written afresh for each case, so finding it afterwards proves that
            // the failed write did not reach the target.
            write_text(root_path() / "t3.txt", "old\n");
            const fs::path taken = root_path() / own;
            fs::remove_all(taken);
            ASSERT_TRUE(make_hostile(h.kind, taken, outside())) << context;
            // The object under the temporary name must neither be removed nor replaced, even
            // though it blocks the write.
            const auto kind_before = fs::symlink_status(taken).type();
            const auto written = run_bounded([&] {
                return (replace_file(pfs, at, {}, "t3.txt", "new\n") == write_outcome::written) ? 0
                                                                                                : 1;
            });
            ASSERT_TRUE(written) << context << ": the write blocked";
            EXPECT_EQ(*written, 1) << context << ": the write went on through a name not its own";
            EXPECT_EQ(read_text(root_path() / "t3.txt"), "old\n") << context;
            EXPECT_EQ(fs::symlink_status(taken).type(), kind_before) << context;
            expect_outside_untouched(context);
            // Cleared before the next round, since an object left under one temporary name would
            // make the write fail whatever the other one held.
            fs::remove_all(taken);
        }
    }
    // A regular file left under a temporary name by a stop is the desk's own and goes.
    write_text(root_path() / "temp.txt", "left by a stop");
    EXPECT_EQ(replace_file(pfs, at, {}, "t3.txt", "new\n"), write_outcome::written);
    EXPECT_EQ(read_text(root_path() / "t3.txt"), "new\n");
    EXPECT_FALSE(fs::exists(root_path() / "temp.txt"));
}

TEST_F(hostile_files, an_account_name_taken_by_something_else_is_never_written_through) {
    for (const hostile_name& h : hostile_names()) {
        const fs::path name = root_path() / "alice12.txt";
        fs::remove_all(name);
        ASSERT_TRUE(make_hostile(h.kind, name, outside())) << h.label;
        const auto made = run_bounded([&] {
            // Creation reports that the name exists for every kind, including a link whose target
            // does not, because the name itself is taken.
            return static_cast<int>(create_exclusive(pfs, at, {}, "alice12.txt", "$token"));
        });
        ASSERT_TRUE(made) << h.label;
        EXPECT_EQ(*made, static_cast<int>(create_result::exists)) << h.label;
        EXPECT_FALSE(fs::exists(fs::symlink_status(root_path() / "temp.txt"))) << h.label;
        expect_outside_untouched(h.label);
    }
}

TEST_F(hostile_files, every_file_written_is_the_owners_alone_whatever_the_umask) {
    // 0277 takes away the owner's write bit, so a requested 0600 would end as 0400. 0 takes
    // nothing away, so a file created with wider rights would keep them and fail the check.
    for (const unsigned mask : {022u, 0u, 0277u}) {
        const scoped_umask umask(mask);
        const std::string context = "umask " + std::to_string(mask);
        ASSERT_EQ(replace_file(pfs, at, {}, "t3.txt", "new\n"), write_outcome::written) << context;
        EXPECT_EQ(mode_of(root_path() / "t3.txt"), 0600u) << context;
        // Exclusive creation refuses a name that is taken, so the account from the round before
        // has to go first.
        fs::remove(root_path() / "alice12.txt");
        ASSERT_EQ(create_exclusive(pfs, at, {}, "alice12.txt", "$token"), create_result::created);
        EXPECT_EQ(mode_of(root_path() / "alice12.txt"), 0600u) << context;
        // A file an older desk left readable to all is private once rewritten.
        fs::permissions(root_path() / "t3.txt", fs::perms(0644));
        ASSERT_EQ(replace_file(pfs, at, {}, "t3.txt", "again\n"), write_outcome::written)
            << context;
        // The rewrite puts a new file under the name, so the 0644 of the old one is not carried
        // over.
        EXPECT_EQ(mode_of(root_path() / "t3.txt"), 0600u) << context;
    }
}

}  // namespace
}  // namespace railway::testing
