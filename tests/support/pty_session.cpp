/*
 * Starts a program on a new pseudo-terminal and holds it at a pipe until the parent has read the
 * terminal's first mode. From then on output comes in through read_some, which appends it to
 * transcript_; expect searches that text from matched_ onwards, and wait_exit keeps reading while
 * it polls for the end of the process. Once reap has stored status_, the process id is no longer
 * signalled or waited for, because the system may give it to another process.
 */
#include "support/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace railway::testing {

namespace {

using std::chrono::milliseconds;
using clock_type = std::chrono::steady_clock;

// Slices of waiting while the program runs, so that its end is seen soon after it happens.
constexpr milliseconds exit_poll_slice{20};
// Output the kernel still holds for us arrives within this after the program ended.
constexpr milliseconds drain_quiet{200};

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Stops at zero, since poll takes a negative timeout as "wait forever". Less than a whole
// millisecond counts as zero too.
milliseconds time_left(clock_type::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - clock_type::now());
    return std::max(left, milliseconds{0});
}

void write_message(std::string_view text) {
    if (::write(STDERR_FILENO, text.data(), text.size()) < 0) {
        // The child has nowhere else to say it.
    }
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void run_child(char* const* argv, const char* working_dir, int gate_read,
                            int gate_write) {
    // While the child itself held a write end, the read below would not see end of file when the
    // parent closes its own.
    close(gate_write);
    // The program starts with default signals whatever the test runner ignores or blocks.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The parent reads the terminal's first mode before it lets the program run.
    char byte = 0;
    // No byte is ever sent: the read returns 0 when the parent closes the gate. Only an
    // interrupted read is repeated.
    while (read(gate_read, &byte, 1) < 0 && errno == EINTR) {
    }
    if (working_dir[0] != '\0' && chdir(working_dir) != 0) {
        write_message("pty_session: cannot enter the working directory\n");
        // _exit skips the exit handlers and the stdio buffers the child inherited from the test
        // process.
        _exit(127);
    }
    execv(argv[0], argv);
    write_message("pty_session: cannot run the program\n");
    _exit(127);
}

// A normal exit with 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

unique_fd& unique_fd::operator=(unique_fd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
}

void unique_fd::reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}

pty_session::pty_session(std::string program, std::string working_dir)
    : pty_session(std::vector<std::string>{std::move(program)}, std::move(working_dir)) {}

pty_session::pty_session(std::vector<std::string> argv, std::string working_dir) {
    if (argv.empty()) throw std::invalid_argument("pty_session needs a program");
    std::vector<char*> args;
    // The pointers lead into argv's own strings, so argv must not change before the fork. The list
    // is built here because the child may not allocate memory.
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);

    std::array<int, 2> gate{};
    // Close-on-exec keeps the gate out of the program that the child runs.
    if (pipe2(gate.data(), O_CLOEXEC) != 0) fail("pipe2");
    unique_fd gate_read(gate[0]);
    unique_fd gate_write(gate[1]);

    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    int master = -1;
    pid_ = forkpty(&master, nullptr, nullptr, &size);
    if (pid_ < 0) fail("forkpty");
    // run_child does not return, so the child cannot go on into the test's code.
    if (pid_ == 0) run_child(args.data(), working_dir.c_str(), gate_read.get(), gate_write.get());

    master_.reset(master);
    // Programs of later sessions must not hold this terminal open.
    fcntl(master_.get(), F_SETFD, FD_CLOEXEC);
    gate_read.reset();
    std::array<char, 128> name{};
    if (ptsname_r(master_.get(), name.data(), name.size()) == 0) slave_name_ = name.data();
    // Must come before gate_write is closed at the end of the constructor; after that the program
    // may already have changed the mode.
    initial_mode_ = slave_mode();
    // Closing the gate lets the child go on to exec.
}

pty_session::~pty_session() {
    if (status_) return;
    ::kill(pid_, SIGKILL);
    // Waits without a time limit, which ends because SIGKILL cannot be caught; the child is not
    // left as a zombie.
    reap(0);
}

pty_session::read_result pty_session::read_some(milliseconds timeout) {
    if (output_ended_) return read_result::ended;
    pollfd ready{master_.get(), POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(timeout.count()));
    // An interrupted poll counts as quiet, so callers must look at their own deadline again.
    if (polled == 0 || (polled < 0 && errno == EINTR)) return read_result::quiet;
    std::array<char, 4096> buffer{};
    const ssize_t n = polled < 0 ? -1 : read(master_.get(), buffer.data(), buffer.size());
    if (n > 0) {
        transcript_.append(buffer.data(), static_cast<std::size_t>(n));
        return read_result::data;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return read_result::quiet;
    // EIO once no one holds the terminal's other side any more.
    output_ended_ = true;
    return read_result::ended;
}

bool pty_session::expect(std::string_view text, milliseconds timeout) {
    const auto deadline = clock_type::now() + timeout;
    for (;;) {
        // Searches before looking at the clock, so text already read matches even with a zero
        // timeout. With "ab ab" in the transcript, expect("ab") moves matched_ to 2, a second call
        // moves it to 5, and a third waits for new output. Starting at matched_ each time also
        // finds text split over two reads.
        const std::size_t at = transcript_.find(text, matched_);
        if (at != std::string::npos) {
            matched_ = at + text.size();
            return true;
        }
        const milliseconds left = time_left(deadline);
        if (left == milliseconds{0} || read_some(left) == read_result::ended) return false;
    }
}

void pty_session::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // The terminal may take only part of the bytes; the loop goes on with the rest.
        const ssize_t n = write(master_.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool pty_session::reap(int options) {
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = waitpid(pid_, &status, options);
    } while (reaped < 0 && errno == EINTR);
    // With WNOHANG waitpid gives 0 while the program runs, which is "not yet" and leaves status_
    // empty.
    if (reaped != pid_) return false;
    status_ = decode_status(status);
    return true;
}

void pty_session::drain_after_exit(clock_type::time_point deadline) {
    // A descendant that kept the terminal open would hold it forever, so stop at a pause.
    const auto until = std::min(deadline, clock_type::now() + std::chrono::seconds(2));
    while (read_some(std::min(time_left(until), drain_quiet)) == read_result::data) {
    }
}

int pty_session::wait_exit(milliseconds timeout) {
    const auto deadline = clock_type::now() + timeout;
    // Reading between the looks keeps the program from blocking on a full terminal buffer and so
    // never ending. When status_ is already known, waitpid is not called again.
    while (!status_ && !reap(WNOHANG)) {
        const milliseconds left = time_left(deadline);
        if (left == milliseconds{0}) {
            ::kill(pid_, SIGKILL);
            // Stores the status of the killed program, so a later wait_exit returns that, normally
            // 137, and not -1.
            reap(0);
            return -1;
        }
        const milliseconds slice = std::min(left, exit_poll_slice);
        if (output_ended_) {
            // read_some returns at once after the output has ended; without this sleep the loop
            // would spin.
            poll(nullptr, 0, static_cast<int>(slice.count()));
        } else {
            (void)read_some(slice);
        }
    }
    drain_after_exit(clock_type::now() + timeout);
    return *status_;
}

void pty_session::kill(int sig) {
    if (!status_) ::kill(pid_, sig);
}

std::optional<termios> pty_session::slave_mode() const {
    if (slave_name_.empty()) return std::nullopt;
    // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process.
    const unique_fd slave(open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios mode{};
    if (!slave || tcgetattr(slave.get(), &mode) != 0) return std::nullopt;
    return mode;
}

bool pty_session::resize(unsigned short new_rows, unsigned short new_columns) {
    winsize size{};
    size.ws_row = new_rows;
    size.ws_col = new_columns;
    return ioctl(master_.get(), TIOCSWINSZ, &size) == 0;
}

bool pty_session::set_slave_mode(const termios& mode) const {
    if (slave_name_.empty()) return false;
    const unique_fd slave(open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    return slave && tcsetattr(slave.get(), TCSANOW, &mode) == 0;
}

std::string pty_session::make_temp_dir() {
    std::string path = "/tmp/railway-desk-XXXXXX";
    // mkdtemp replaces the six X in place, so path holds the real name afterwards.
    if (mkdtemp(path.data()) == nullptr) fail("mkdtemp");
    return path;
}

void remove_tree(std::string_view path) {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path), ignored);
}

std::string describe_mode(const termios& mode) {
    std::string text;
    const auto field = [&text](const char* name, unsigned long value) {
        // The # flag puts 0x before values other than zero: 0x500 gives "iflag=0x500 ", zero gives
        // "iflag=0 ".
        std::array<char, 48> buffer{};
        std::snprintf(buffer.data(), buffer.size(), "%s=%#lx ", name, value);
        text += buffer.data();
    };
    field("iflag", mode.c_iflag);
    field("oflag", mode.c_oflag);
    field("cflag", mode.c_cflag);
    field("lflag", mode.c_lflag);
    field("ispeed", cfgetispeed(&mode));
    field("ospeed", cfgetospeed(&mode));
    text += "cc=";
    for (const cc_t c : mode.c_cc) {
        std::array<char, 8> buffer{};
        std::snprintf(buffer.data(), buffer.size(), "%02x", static_cast<unsigned>(c));
        text += buffer.data();
    }
    return text;
}

}  // namespace railway::testing
