#include "shell/no_core_dumps.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace railway {

bool forbid_core_dumps() {
    const rlimit none{0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    // Not dumpable also covers a core pattern that pipes to a program, which the limit does not.
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
}

}  // namespace railway
