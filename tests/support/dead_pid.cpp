/*
 * Forks a child that exits at once and reaps it, so that not even a zombie keeps the pid.
 */
#include "support/dead_pid.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace railway::testing {

pid_t a_dead_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child;
}

}  // namespace railway::testing
