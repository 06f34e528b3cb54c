#include "shell/terminal_console.hpp"

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace railway {

namespace {

constexpr std::string_view colour_reset = "\x1b[0m";
constexpr std::string_view clear_screen = "\x1b[H\x1b[2J";
constexpr std::string_view blue_and_bright_white = "\x1b[44;97m";
constexpr std::string_view page_prompt = "Press any key to continue . . . ";
constexpr std::array<int, 3> fatal_signals = {SIGINT, SIGTERM, SIGHUP};
// A listing of a large directory is written out in pieces rather than held whole.
constexpr std::size_t flush_threshold = 64 * 1024;
constexpr int default_rows = 24;

// A signal handler can reach nothing but file-static storage, so the mode to put back on the
// way out lives here. saved_mode is written before any handler is installed and only read
// after; the flags say whether it holds a mode and whether a terminal_mode still owes the
// restore.
termios saved_mode{};
volatile std::sig_atomic_t mode_saved = 0;
volatile std::sig_atomic_t restore_owed = 0;

// Writes all of text, resuming after partial writes and signals. A terminal that is gone
// leaves nothing to report to, so a failure just drops the rest.
void write_all(int fd, std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The normal way back, outside any signal handler: waits for written output to drain first.
void restore_terminal() noexcept {
    std::fflush(stdout);
    if (mode_saved) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_mode);
    write_all(STDOUT_FILENO, colour_reset);
}

void restore_at_exit() {
    if (!restore_owed) return;
    restore_terminal();
    restore_owed = 0;
}

// Async-signal-safe calls only.
void on_fatal_signal(int sig) {
    const int saved_errno = errno;
    if (restore_owed) {
        if (mode_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        if (::write(STDOUT_FILENO, colour_reset.data(), colour_reset.size()) < 0) {
            // Nothing more can be done from here.
        }
    }
    errno = saved_errno;
    // The signal stays blocked until this handler returns, then ends the process as it
    // would have without us.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void install_handlers(std::array<struct sigaction, 3>& previous) {
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
        sigaction(fatal_signals[i], &action, &previous[i]);
        // A signal ignored on purpose (nohup) stays ignored.
        if (previous[i].sa_handler == SIG_IGN) sigaction(fatal_signals[i], &previous[i], nullptr);
    }
}

void restore_handlers(const std::array<struct sigaction, 3>& previous) {
    for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
        sigaction(fatal_signals[i], &previous[i], nullptr);
    }
}

bool is_printable(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7f;
}

struct directory_entry {
    std::string name;
    bool is_directory = false;
    long long size = 0;
};

struct dir_closer {
    void operator()(DIR* dir) const { closedir(dir); }
};

// A name is printed with its control characters shown as '?', so that no file name can move
// the cursor or change the colours.
std::string printable_name(std::string_view name) {
    std::string shown(name);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return shown;
}

directory_entry describe(DIR* dir, const char* name, unsigned char type) {
    directory_entry entry{printable_name(name), type == DT_DIR, 0};
    struct stat info {};
    if (fstatat(dirfd(dir), name, &info, 0) == 0) {
        entry.is_directory = S_ISDIR(info.st_mode);
        entry.size = static_cast<long long>(info.st_size);
    }
    return entry;
}

std::vector<directory_entry> read_working_directory() {
    std::vector<directory_entry> entries;
    const std::unique_ptr<DIR, dir_closer> dir(opendir("."));
    if (!dir) return entries;
    while (const dirent* found = readdir(dir.get())) {
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back(describe(dir.get(), found->d_name, found->d_type));
    }
    std::sort(entries.begin(), entries.end(),
              [](const directory_entry& a, const directory_entry& b) { return a.name < b.name; });
    return entries;
}

std::string right_aligned(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::vector<std::string> listing_lines() {
    std::vector<std::string> lines;
    std::size_t files = 0;
    std::size_t folders = 0;
    for (const directory_entry& entry : read_working_directory()) {
        if (entry.is_directory) {
            ++folders;
            lines.push_back("  <DIR>          " + entry.name);
        } else {
            ++files;
            lines.push_back("  " + right_aligned(std::to_string(entry.size), 14) + " " +
                            entry.name);
        }
    }
    lines.push_back("  " + right_aligned(std::to_string(files), 14) + " File(s), " +
                    std::to_string(folders) + " Dir(s)");
    return lines;
}

// Lines of the listing per page: the window's height less the prompt's line.
std::size_t page_length() {
    winsize size{};
    int rows = 0;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ||
        ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0) {
        rows = size.ws_row;
    }
    if (rows <= 0) rows = default_rows;
    return static_cast<std::size_t>(std::max(rows - 1, 1));
}

}  // namespace

terminal_mode::terminal_mode() {
    if (restore_owed) throw std::logic_error("the terminal mode is already held");
    std::fflush(stdout);
    termios mode{};
    const bool terminal = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &mode) == 0;
    if (terminal) {
        saved_mode = mode;
        mode_saved = 1;
    }
    restore_owed = 1;
    [[maybe_unused]] static const bool exit_hook = std::atexit(restore_at_exit) == 0;
    install_handlers(previous_);
    if (!terminal) return;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &mode);
}

terminal_mode::~terminal_mode() {
    restore_terminal();
    restore_owed = 0;
    restore_handlers(previous_);
    mode_saved = 0;
}

std::optional<int> key_decoder::feed(unsigned char byte) {
    const bool completes_enter = after_cr_ && byte == '\n';
    after_cr_ = byte == '\r';
    if (completes_enter) return std::nullopt;
    if (byte == '\r' || byte == '\n') return key_enter;
    if (byte == 127 || byte == 8) return key_backspace;
    return byte;
}

line_editor::step line_editor::feed(int key) {
    if (key == key_enter) return {"\n", true};
    if (key == key_backspace) {
        if (line_.empty()) return {};
        const auto erased = static_cast<unsigned char>(line_.back());
        line_.pop_back();
        return {is_printable(erased) ? "\b \b" : "", false};
    }
    if (key < 0 || key > 255) return {};
    const auto byte = static_cast<unsigned char>(key);
    line_.push_back(static_cast<char>(byte));
    return {is_printable(byte) ? std::string(1, static_cast<char>(byte)) : std::string(), false};
}

terminal_console::terminal_console() : interactive_(isatty(STDIN_FILENO) == 1) {}

terminal_console::~terminal_console() {
    flush();
}

void terminal_console::write(std::string_view text) {
    pending_ += text;
    if (pending_.size() >= flush_threshold) flush();
}

void terminal_console::clear() {
    write(clear_screen);
}

void terminal_console::set_colours() {
    write(blue_and_bright_white);
}

void terminal_console::flush() {
    write_all(STDOUT_FILENO, pending_);
    pending_.clear();
}

unsigned char terminal_console::read_byte() {
    if (input_ended_) throw end_of_input{};
    unsigned char byte = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && errno == EINTR) continue;
        input_ended_ = true;
        throw end_of_input{};
    }
}

int terminal_console::next_key() {
    flush();
    for (;;) {
        if (const auto key = keys_.feed(read_byte())) return *key;
    }
}

int terminal_console::read_key() {
    return next_key();
}

std::string terminal_console::read_line() {
    line_editor editor;
    for (;;) {
        const line_editor::step step = editor.feed(next_key());
        if (interactive_) write(step.echo);
        if (step.done) {
            flush();
            return editor.line();
        }
    }
}

void terminal_console::delay(int seconds, const std::function<void()>& work) {
    // The pause counts from here, so the work and a slow terminal are hidden inside it.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += std::max(seconds, 0);
    flush();
    if (work) {
        work();
        flush();
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

bool terminal_console::wait_for_next_page() {
    write(page_prompt);
    try {
        (void)next_key();
    } catch (const end_of_input&) {
        write("\n");
        return false;
    }
    write("\n");
    return true;
}

void terminal_console::list_directory() {
    const std::vector<std::string> lines = listing_lines();
    // Without a user at a terminal there is no one to page for.
    const std::size_t page = interactive_ ? page_length() : lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0 && i % page == 0 && !wait_for_next_page()) return;
        write(lines[i]);
        write("\n");
    }
}

}  // namespace railway
