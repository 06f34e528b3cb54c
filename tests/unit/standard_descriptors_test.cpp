// A desk started with 0, 1 or 2 closed finds them on /dev/null before it opens anything, so
// no file of its own takes one of their numbers.
#include "shell/standard_descriptors.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "support/bounded_run.hpp"

namespace railway::testing {
namespace {

bool on_dev_null(int fd) {
    struct stat null_dev, st;
    return ::stat("/dev/null", &null_dev) == 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
           st.st_rdev == null_dev.st_rdev;
}

TEST(standard_descriptors, closed_ones_are_opened_on_dev_null_and_open_ones_are_kept) {
    const std::vector<std::vector<int>> closed_sets = {{1}, {0}, {2}, {1, 2}, {0, 1, 2}, {}};
    for (const auto& closed : closed_sets) {
        const auto outcome = run_bounded([&] {
            struct stat kept[3];
            for (int fd = 0; fd <= 2; ++fd)
                if (::fstat(fd, &kept[fd]) != 0) return 10 + fd;
            for (const int fd : closed) ::close(fd);
            if (!open_standard_descriptors()) return 1;
            for (int fd = 0; fd <= 2; ++fd) {
                const bool was_closed = std::find(closed.begin(), closed.end(), fd) != closed.end();
                struct stat now;
                if (::fstat(fd, &now) != 0) return 20 + fd;
                if (was_closed && !on_dev_null(fd)) return 30 + fd;
                if (!was_closed && (now.st_ino != kept[fd].st_ino || now.st_dev != kept[fd].st_dev))
                    return 40 + fd;
            }
            // The next file opened takes a number of its own.
            const int next = ::open("/dev/null", O_RDONLY);
            return next > 2 ? 0 : 50;
        });
        ASSERT_TRUE(outcome);
        EXPECT_EQ(*outcome, 0) << "closed: " << closed.size();
    }
}

}  // namespace
}  // namespace railway::testing
