#include "shell/terminal_mode.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "shell/terminal_output.hpp"

namespace railway {

namespace {

constexpr std::string_view colour_reset = "\x1b[0m";

enum class response {
    // Put the terminal back, then end as the signal's default action does.
    end,
    // The same, but what ends the desk is the action found at start: the default, or the
    // report of a sanitizer in a test build.
    crash,
    // Put the terminal back, then stop; take the mode again when continued.
    stop,
    // Take the mode again and have the screen drawn again.
    resume,
    // Have the page height of the listing measured again.
    resize,
};

struct signal_entry {
    int number;
    response action;
    struct sigaction found;
    bool installed;
};

// A signal handler can reach nothing but static storage, so what the handlers need lives
// here. The modes are written only with the handled signals blocked or inside a handler,
// which blocks them too; the flags are lock-free atomics.
struct held_terminal {
    std::array<signal_entry, 14> signals{{
        {SIGINT, response::end, {}, false},
        {SIGQUIT, response::end, {}, false},
        {SIGTERM, response::end, {}, false},
        {SIGHUP, response::end, {}, false},
        {SIGPIPE, response::end, {}, false},
        {SIGXFSZ, response::end, {}, false},
        {SIGSEGV, response::crash, {}, false},
        {SIGBUS, response::crash, {}, false},
        {SIGFPE, response::crash, {}, false},
        {SIGILL, response::crash, {}, false},
        {SIGABRT, response::crash, {}, false},
        {SIGTSTP, response::stop, {}, false},
        {SIGCONT, response::resume, {}, false},
        {SIGWINCH, response::resize, {}, false},
    }};
    termios found_mode{};
    termios raw_mode{};
    bool is_terminal = false;
    // A terminal_mode lives and has not put the terminal back yet.
    std::atomic<bool> restore_owed{false};
    // The raw mode is to be taken again after a stop; cleared before the way back starts.
    std::atomic<bool> raw_wanted{false};
    // The terminal is in the shell's mode, since the desk was stopped.
    std::atomic<bool> given_back{false};
    std::atomic<bool> continued{false};
    std::atomic<bool> resized{false};
    // Counts the continues, so that a stop that never came is told from one that ended.
    std::atomic<unsigned> continues{0};
    std::atomic<bool> coloured{false};
    std::atomic<bool> line_open{false};
    std::array<int, 2> wake{-1, -1};
    std::terminate_handler previous_terminate = nullptr;
};

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);

held_terminal held;

// Another process group is in front of the terminal on fd. Not so when fd is no terminal, or
// not the desk's own, since then no shell moves the desk to and fro on it.
bool in_background(int fd) noexcept {
    const pid_t front = tcgetpgrp(fd);
    return front != -1 && front != getpgrp();
}

// The handled signals blocked while it lives, for the normal flow's work on the modes.
class handled_signals_blocked {
  public:
    handled_signals_blocked() noexcept {
        sigset_t all;
        sigemptyset(&all);
        for (const signal_entry& entry : held.signals) sigaddset(&all, entry.number);
        sigprocmask(SIG_BLOCK, &all, &before_);
    }
    ~handled_signals_blocked() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    handled_signals_blocked(const handled_signals_blocked&) = delete;
    handled_signals_blocked& operator=(const handled_signals_blocked&) = delete;

  private:
    sigset_t before_{};
};

termios raw_from(termios mode) noexcept {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

bool same_mode(const termios& a, const termios& b) noexcept {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Async-signal-safe. The colour reset and the line end the screen still owes, written only
// to a terminal the desk is in front of; a signal handler writes them only where the
// terminal takes them without waiting.
void leave_screen_now(bool may_wait) noexcept {
    std::array<char, 8> bytes{};
    std::size_t n = 0;
    if (held.coloured.exchange(false)) {
        colour_reset.copy(bytes.data(), colour_reset.size());
        n = colour_reset.size();
    }
    if (held.line_open.exchange(false)) bytes[n++] = '\n';
    if (n == 0 || in_background(STDOUT_FILENO)) return;
    pollfd ready{STDOUT_FILENO, POLLOUT, 0};
    if (!may_wait && (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0)) return;
    write_all(STDOUT_FILENO, std::string_view(bytes.data(), n));
}

// Async-signal-safe: the mode found and the screen's end, at once and only when in front.
void put_back_now() noexcept {
    if (!held.restore_owed.load()) return;
    if (held.is_terminal && !held.given_back.load() && !in_background(STDIN_FILENO)) {
        tcsetattr(STDIN_FILENO, TCSANOW, &held.found_mode);
        held.given_back.store(true);
    }
    leave_screen_now(false);
}

// The normal way back, outside any signal handler: written output drains first.
void put_back() noexcept {
    const handled_signals_blocked quiet;
    held.raw_wanted.store(false);
    std::fflush(stdout);
    if (held.restore_owed.load()) {
        // A desk in the background had given the mode back when it was stopped.
        if (held.is_terminal && !held.given_back.load() && !in_background(STDIN_FILENO))
            tcsetattr(STDIN_FILENO, TCSADRAIN, &held.found_mode);
        held.given_back.store(true);
        leave_screen_now(true);
    }
    held.restore_owed.store(false);
}

// Async-signal-safe. The desk in front again takes its mode again. What the terminal is in
// now is the shell's mode, with whatever was changed while the desk was stopped, and that is
// the mode to put back at the end. A desk continued in the background leaves the terminal to
// the shell until it is brought to the front, which continues it again.
void take_raw_mode() noexcept {
    if (!held.raw_wanted.load() || !held.is_terminal || in_background(STDIN_FILENO)) return;
    termios now{};
    if (tcgetattr(STDIN_FILENO, &now) != 0) return;
    if (held.given_back.load() || !same_mode(now, held.raw_mode)) {
        held.found_mode = now;
        held.raw_mode = raw_from(now);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &held.raw_mode);
    held.given_back.store(false);
}

void wake_reader() noexcept {
    const char byte = 0;
    // A full pipe is readable already; a missing one leaves the events to the next read.
    if (held.wake[1] < 0 || ::write(held.wake[1], &byte, 1) < 0) {
    }
}

void set_action(int sig, void (*handler)(int)) noexcept {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

void stop_here(int sig) noexcept {
    put_back_now();
    set_action(sig, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, sig);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    // The process stops here, unless the kernel discards the stop because no shell could
    // continue it (an orphaned process group); either way it goes on below.
    raise(sig);
}

void on_signal(int sig, siginfo_t* info, void* /*context*/);

// One handler runs at a time: each blocks the others, so none sees a mode half written.
struct sigaction handler_action() noexcept {
    struct sigaction action {};
    action.sa_sigaction = on_signal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (const signal_entry& entry : held.signals) sigaddset(&action.sa_mask, entry.number);
    return action;
}

void end_here(const signal_entry& entry, const siginfo_t* info) noexcept {
    put_back_now();
    if (entry.action == response::crash) {
        sigaction(entry.number, &entry.found, nullptr);
        // A fault made by an instruction comes again when the handler returns.
        if (info != nullptr && info->si_code > 0) return;
    } else {
        set_action(entry.number, SIG_DFL);
    }
    // Blocked until the handler returns, then it ends the process.
    raise(entry.number);
}

void on_signal(int sig, siginfo_t* info, void* /*context*/) {
    const int saved_errno = errno;
    for (const signal_entry& entry : held.signals) {
        if (entry.number != sig) continue;
        switch (entry.action) {
            case response::end:
            case response::crash:
                end_here(entry, info);
                break;
            case response::stop: {
                stop_here(sig);
                const struct sigaction again = handler_action();
                sigaction(sig, &again, nullptr);
                [[fallthrough]];
            }
            case response::resume:
                held.continues.fetch_add(1);
                take_raw_mode();
                held.continued.store(true);
                // A window changed while the desk was stopped told only the shell.
                held.resized.store(true);
                wake_reader();
                break;
            case response::resize:
                held.resized.store(true);
                wake_reader();
                break;
        }
    }
    errno = saved_errno;
}

void install_handlers() {
    const struct sigaction action = handler_action();
    for (signal_entry& entry : held.signals) {
        sigaction(entry.number, nullptr, &entry.found);
        // A signal ignored on purpose (nohup, a shell without job control) stays ignored.
        entry.installed = entry.found.sa_handler != SIG_IGN;
        if (entry.installed) sigaction(entry.number, &action, nullptr);
    }
}

void restore_handlers() {
    for (signal_entry& entry : held.signals) {
        if (entry.installed) sigaction(entry.number, &entry.found, nullptr);
        entry.installed = false;
    }
}

// Without the pipe the events still reach the next read or pause, only later.
void open_wake_pipe() {
    if (pipe2(held.wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) held.wake = {-1, -1};
}

void close_wake_pipe() {
    for (int& fd : held.wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void restore_at_exit() {
    put_back();
}

[[noreturn]] void restore_at_terminate() {
    put_back();
    if (held.previous_terminate != nullptr) held.previous_terminate();
    std::abort();
}

}  // namespace

terminal_mode::terminal_mode() {
    if (held.restore_owed.load()) throw std::logic_error("the terminal mode is already held");
    std::fflush(stdout);
    open_wake_pipe();
    [[maybe_unused]] static const bool exit_hook = std::atexit(restore_at_exit) == 0;
    previous_terminate_ = std::set_terminate(restore_at_terminate);
    held.previous_terminate = previous_terminate_;
    install_handlers();
    // A desk started in the background takes the mode the shell gives it in front, not the
    // one the shell uses for its own prompt meanwhile.
    if (isatty(STDIN_FILENO) == 1) wait_until_in_front(STDIN_FILENO, SIGTTOU);
    const handled_signals_blocked quiet;
    termios mode{};
    held.is_terminal = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &mode) == 0;
    if (held.is_terminal) {
        held.found_mode = mode;
        held.raw_mode = raw_from(mode);
    }
    held.given_back.store(false);
    held.restore_owed.store(true);
    held.raw_wanted.store(true);
    if (held.is_terminal) tcsetattr(STDIN_FILENO, TCSADRAIN, &held.raw_mode);
    // A continue that brought the desk to the front before it drew anything leaves nothing
    // to draw again.
    held.continued.store(false);
}

terminal_mode::~terminal_mode() {
    put_back();
    restore_handlers();
    std::set_terminate(previous_terminate_);
    close_wake_pipe();
    held.is_terminal = false;
}

int terminal_mode::event_fd() noexcept {
    return held.wake[0];
}

terminal_events terminal_mode::take_events() noexcept {
    if (held.wake[0] >= 0) {
        char drained[64];
        while (::read(held.wake[0], drained, sizeof drained) > 0) {
        }
    }
    terminal_events events;
    events.resized = held.resized.exchange(false);
    events.continued =
        held.continued.exchange(false) && held.is_terminal && !in_background(STDIN_FILENO);
    if (events.continued) {
        // The handler may have found the desk in the background; now it is in front.
        const handled_signals_blocked quiet;
        take_raw_mode();
    }
    return events;
}

void terminal_mode::note_screen(bool coloured, bool line_open) noexcept {
    held.coloured.store(coloured);
    held.line_open.store(line_open);
}

void terminal_mode::leave_screen() noexcept {
    leave_screen_now(true);
}

bool terminal_mode::wait_until_in_front(int fd, int stop_signal) noexcept {
    bool waited = false;
    while (in_background(fd)) {
        const unsigned before = held.continues.load();
        raise(stop_signal);
        // No continue came: the stop was discarded or the signal is blocked or ignored, and
        // the desk goes on as the kernel lets it.
        if (held.continues.load() == before) break;
        waited = true;
    }
    return waited;
}

}  // namespace railway
