#include "shell/terminal_console.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <span>
#include <vector>

#include "shell/directory_listing.hpp"
#include "shell/utf8.hpp"
#include "shell/working_directory.hpp"

namespace railway {

namespace {

constexpr std::string_view page_prompt = "Press any key to continue . . . ";
constexpr int default_rows = 24;
// A terminal sends the bytes of one key together; an Escape followed by nothing for this long
// is the Escape key.
constexpr auto rest_of_key = std::chrono::milliseconds(100);

// Lines of the listing per page: the window's height less the prompt's line.
std::size_t window_page_height() {
    winsize size{};
    int rows = 0;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ||
        ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0) {
        rows = size.ws_row;
    }
    if (rows <= 0) rows = default_rows;
    return static_cast<std::size_t>(std::max(rows - 1, 1));
}

timespec to_timespec(console::clock::time_point at) {
    const auto since = at.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    return {static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

int milliseconds_until(console::clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - console::clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

}  // namespace

terminal_console::terminal_console()
    : interactive_(isatty(STDIN_FILENO) == 1),
      out_(STDOUT_FILENO),
      // Without a user at a terminal there is no one to page for.
      page_height_(interactive_ ? window_page_height() : std::numeric_limits<std::size_t>::max()) {}

void terminal_console::take_events() {
    const terminal_events events = terminal_mode::take_events();
    if (events.continued && interactive_) out_.redraw();
    if (events.resized && interactive_) page_height_ = window_page_height();
}

std::optional<unsigned char> terminal_console::read_byte(bool holding) {
    const auto deadline = clock::now() + rest_of_key;
    for (;;) {
        if (input_ended_) {
            if (holding) return std::nullopt;
            throw end_of_input{};
        }
        take_events();
        // A desk in the background stops before it reads, rather than wait unseen.
        if (interactive_) terminal_mode::wait_until_in_front(STDIN_FILENO, SIGTTIN);
        const int timeout = holding ? milliseconds_until(deadline) : -1;
        std::array<pollfd, 2> ready{
            {{STDIN_FILENO, POLLIN, 0}, {terminal_mode::event_fd(), POLLIN, 0}}};
        const int polled = poll(ready.data(), ready.size(), timeout);
        const int poll_error = errno;
        // A signal that came with the key has its handler run before poll returns: its event
        // is taken before the key.
        take_events();
        if (polled == 0) return std::nullopt;
        if (polled < 0) {
            if (poll_error == EINTR) continue;
            // Without poll, a plain read still takes the key.
            ready[0].revents = POLLIN;
        }
        if (ready[0].revents == 0) continue;
        unsigned char byte = 0;
        const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        input_ended_ = true;
    }
}

int terminal_console::next_key() {
    flush();
    return input_.read_key([this](bool holding) { return read_byte(holding); });
}

int terminal_console::read_key() {
    return next_key();
}

void terminal_console::report(std::string_view line) {
    // The screen is left first, so that the line stands on its own in the terminal's colours.
    out_.end_screen();
    if (isatty(STDERR_FILENO) == 1) terminal_mode::wait_until_in_front(STDERR_FILENO, SIGTTOU);
    write_all(STDERR_FILENO, utf8::shown_text(line) + "\n");
}

std::string terminal_console::read_line() {
    flush();
    return input_.read_line([this](bool holding) { return read_byte(holding); },
                            [this](std::string_view echo) {
                                if (!interactive_) return;
                                write(echo);
                                flush();
                            });
}

console::clock::time_point terminal_console::now() {
    // The clock that clock_nanosleep waits on below.
    timespec reading{};
    clock_gettime(CLOCK_MONOTONIC, &reading);
    return clock::time_point(std::chrono::duration_cast<clock::duration>(
        std::chrono::seconds(reading.tv_sec) + std::chrono::nanoseconds(reading.tv_nsec)));
}

void terminal_console::pause_until(clock::time_point deadline) {
    // A continue during the slow work before the pause is drawn now, not after it.
    take_events();
    flush();
    const timespec until = to_timespec(deadline);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        take_events();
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
    const std::vector<std::string> lines = listing_lines(read_working_directory());
    const std::span<const std::string> all(lines);
    std::size_t shown = 0;
    while (shown < lines.size()) {
        const std::size_t height = page_height_;
        for (const std::string& page : paginate(all.subspan(shown), height)) {
            write(page);
            shown += std::min(height, lines.size() - shown);
            if (shown == lines.size() || !wait_for_next_page()) return;
            // A window that changed its size during the wait has the rest cut anew.
            if (page_height_ != height) break;
        }
    }
}

}  // namespace railway
