// The desk's memory (typed passwords, verifiers, a database's password) is never dumped.
#include "shell/no_core_dumps.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace railway::testing {
namespace {

// In a child, since what is set cannot be undone by the process that sets it.
TEST(no_core_dumps, a_process_with_core_dumps_allowed_allows_none) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit lifted{};
        if (::getrlimit(RLIMIT_CORE, &lifted) != 0) ::_exit(10);
        lifted.rlim_cur = lifted.rlim_max;
        if (::setrlimit(RLIMIT_CORE, &lifted) != 0 || ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0)
            ::_exit(11);
        if (!forbid_core_dumps()) ::_exit(12);
        rlimit now{};
        if (::getrlimit(RLIMIT_CORE, &now) != 0 || now.rlim_cur != 0 || now.rlim_max != 0)
            ::_exit(13);
        ::_exit(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace railway::testing
