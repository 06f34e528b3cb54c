/*
 * Runs a program with its standard streams on pipes and returns what it wrote and how it ended.
 * The pipes are made before the fork; the child puts its ends in place and executes the program,
 * while the parent closes its copies of those ends. The parent then feeds the input and reads both
 * outputs in one poll loop, so that a full pipe on one stream does not hold up the others. It
 * waits for the exit status only once both outputs have closed.
 */
#include "support/captured_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <system_error>

#include "support/pty_session.hpp"

namespace railway::testing {

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

struct pipe_pair {
    unique_fd read;
    unique_fd write;
};

pipe_pair make_pipe() {
    std::array<int, 2> fds{};
    // Close-on-exec keeps the spare pipe ends out of the program; the copies dup2 makes in the
    // child do not carry the flag.
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) fail("pipe2");
    return {unique_fd(fds[0]), unique_fd(fds[1])};
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void run_child(char* const* argv, const char* working_dir, int in, int out, int err) {
    // Ignored signals stay ignored across exec, so the program gets the default handling back
    // first.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
        _exit(126);
    if (working_dir[0] != '\0' && chdir(working_dir) != 0) _exit(126);
    execv(argv[0], argv);
    _exit(127);
}

// Feeds the input and collects both streams until the program closes them. A program that
// stays silent for ten seconds is killed.
void exchange(pid_t pid, unique_fd& to_child, unique_fd& from_out, unique_fd& from_err,
              std::string_view input, captured_run& run) {
    std::array<char, 4096> buffer{};
    while (from_out || from_err) {
        // poll skips a negative descriptor, which is how finished input drops out of the wait.
        std::array<pollfd, 3> fds{{{from_out.get(), POLLIN, 0},
                                   {from_err.get(), POLLIN, 0},
                                   {input.empty() ? -1 : to_child.get(), POLLOUT, 0}}};
        if (::poll(fds.data(), fds.size(), 10000) <= 0) {
            ::kill(pid, SIGKILL);
            fail("poll");
        }
        // A program that stopped reading takes no more input.
        if ((fds[2].revents & (POLLERR | POLLHUP)) != 0) {
            input = {};
            to_child.reset();
        } else if (fds[2].revents != 0) {
            const ssize_t n = ::write(to_child.get(), input.data(), input.size());
            // A partial write keeps the rest for the next round, and a failed one drops it.
            // Closing the pipe then gives the program its end of input.
            input.remove_prefix(n > 0 ? static_cast<std::size_t>(n) : input.size());
            if (input.empty()) to_child.reset();
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) continue;
            unique_fd& fd = i == 0 ? from_out : from_err;
            const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
            if (n <= 0)
                fd.reset();
            else
                (i == 0 ? run.out : run.err).append(buffer.data(), static_cast<std::size_t>(n));
        }
    }
}

}  // namespace

captured_run run_captured(const std::vector<std::string>& argv, const run_setup& setup) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pipe_pair in = make_pipe();
    pipe_pair out = make_pipe();
    pipe_pair err = make_pipe();
    if (!setup.stdout_path.empty()) {
        // There is no O_CREAT, so the file must already exist.
        out.write.reset(::open(setup.stdout_path.c_str(), O_WRONLY | O_CLOEXEC));
        if (!out.write) fail("open stdout_path");
        out.read.reset();
    }
    const pid_t pid = ::fork();
    if (pid < 0) fail("fork");
    if (pid == 0)
        run_child(args.data(), setup.working_dir.c_str(), in.read.get(), out.write.get(),
                  err.write.get());
    // While the parent held a write end open, the outputs would never reach their end and
    // exchange() would not finish.
    in.read.reset();
    out.write.reset();
    err.write.reset();
    // exchange() closes the input only after trying to write, so empty input is closed here.
    if (setup.input.empty()) in.write.reset();
    captured_run run;
    exchange(pid, in.write, out.read, err.read, setup.input, run);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) fail("waitpid");
    // A program killed by SIGKILL, signal 9, gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

captured_run run_captured(const std::vector<std::string>& argv, std::string working_dir,
                          std::string input) {
    run_setup setup;
    setup.working_dir = std::move(working_dir);
    setup.input = std::move(input);
    return run_captured(argv, setup);
}

}  // namespace railway::testing
