#include "shell/terminal_mode.hpp"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
// here. It is written while no handler is installed, except for the flags, which are
// lock-free atomics.
struct held_terminal {
    std::array<signal_entry, 12> signals{{
        {SIGINT, response::end, {}, false},
        {SIGQUIT, response::end, {}, false},
        {SIGTERM, response::end, {}, false},
        {SIGHUP, response::end, {}, false},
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
    std::atomic<bool> continued{false};
    std::atomic<bool> resized{false};
    std::array<int, 2> wake{-1, -1};
    std::terminate_handler previous_terminate = nullptr;
};

static_assert(std::atomic<bool>::is_always_lock_free);

held_terminal held;

// Async-signal-safe: the mode found and the colours, at once.
void put_back_now() noexcept {
    if (!held.restore_owed.load()) return;
    if (held.is_terminal) tcsetattr(STDIN_FILENO, TCSANOW, &held.found_mode);
    write_all(STDOUT_FILENO, colour_reset);
}

// The normal way back, outside any signal handler: written output drains first.
void put_back() noexcept {
    held.raw_wanted.store(false);
    std::fflush(stdout);
    if (held.restore_owed.load()) {
        if (held.is_terminal) tcsetattr(STDIN_FILENO, TCSADRAIN, &held.found_mode);
        write_all(STDOUT_FILENO, colour_reset);
    }
    held.restore_owed.store(false);
}

bool in_foreground() noexcept {
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Async-signal-safe. A desk continued in the background leaves the terminal to the shell
// until it is brought to the foreground, which continues it again.
void take_raw_mode() noexcept {
    if (held.raw_wanted.load() && held.is_terminal && in_foreground())
        tcsetattr(STDIN_FILENO, TCSANOW, &held.raw_mode);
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

struct sigaction handler_action() noexcept {
    struct sigaction action {};
    action.sa_sigaction = on_signal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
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
                take_raw_mode();
                held.continued.store(true);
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
    termios mode{};
    held.is_terminal = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &mode) == 0;
    if (held.is_terminal) {
        held.found_mode = mode;
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
        held.raw_mode = mode;
    }
    held.restore_owed.store(true);
    held.raw_wanted.store(true);
    [[maybe_unused]] static const bool exit_hook = std::atexit(restore_at_exit) == 0;
    previous_terminate_ = std::set_terminate(restore_at_terminate);
    held.previous_terminate = previous_terminate_;
    install_handlers();
    if (held.is_terminal) tcsetattr(STDIN_FILENO, TCSADRAIN, &held.raw_mode);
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
    events.continued = held.continued.exchange(false) && held.is_terminal && in_foreground();
    // The handler may have found the desk in the background; now it is in front.
    if (events.continued) take_raw_mode();
    return events;
}

}  // namespace railway
