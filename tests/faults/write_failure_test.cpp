#include <gtest/gtest.h>

#include "store/file_ops.hpp"
#include "support/faulty_file_system.hpp"
#include "support/temp_dir.hpp"
#include "support/whole_file.hpp"

namespace railway::testing {
namespace {

// Every step of a replacement that can fail leaves the old content in place.
TEST(replace_file, any_failed_step_leaves_the_old_content) {
    for (const fs_call call : {fs_call::open, fs_call::link, fs_call::write, fs_call::fsync,
                               fs_call::close, fs_call::rename, fs_call::remove}) {
        for (int nth = 1;; ++nth) {
            temp_dir dir;
            posix_file_system disk;
            faulty_file_system fs(disk);
            write_text(dir.path() / "f.txt", "old");
            fs.fail_nth(call, anywhere(), nth);
            const bool ok = replace_file(fs, dir.str(), "f.txt", "new content");
            if (!fs.struck()) {
                EXPECT_TRUE(ok);
                EXPECT_EQ(read_text(dir.path() / "f.txt"), "new content");
                break;
            }
            // A failed read of the old content costs nothing unless the new one fails too.
            EXPECT_EQ(read_text(dir.path() / "f.txt"), ok ? "new content" : "old")
                << static_cast<int>(call) << " " << nth;
            EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp.txt"));
        }
    }
}

}  // namespace
}  // namespace railway::testing
