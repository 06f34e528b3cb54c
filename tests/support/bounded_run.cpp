/*
 * Forks a child to run the code and checks for its end every 10 ms until the limit passes.
 */
#include "support/bounded_run.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace railway::testing {

std::optional<int> run_bounded(const std::function<int()>& code, std::chrono::seconds limit) {
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    // _exit skips the exit handlers and buffered output that the child inherited from the parent.
    if (pid == 0) ::_exit(code());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            (void)::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal has no exit status, so it also gives nothing.
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

}  // namespace railway::testing
