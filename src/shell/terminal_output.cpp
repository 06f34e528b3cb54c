#include "shell/terminal_output.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "shell/terminal_mode.hpp"

namespace railway {

namespace {

constexpr std::string_view clear_screen = "\x1b[H\x1b[2J";
constexpr std::string_view blue_and_bright_white = "\x1b[44;97m";
// A listing of a large directory is written out in pieces rather than held whole.
constexpr std::size_t flush_threshold = 64 * 1024;
// No terminal shows more than this of a screen; what is older is dropped from the record at
// a line start, so a redraw never begins inside an escape sequence or a character.
constexpr std::size_t screen_limit = 256 * 1024;

}  // namespace

void write_all(int fd, std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool shows_escapes(int fd) noexcept {
    if (isatty(fd) != 1) return false;
    const char* term = std::getenv("TERM");
    return term == nullptr || std::string_view(term) != "dumb";
}

terminal_output::terminal_output(int fd)
    : fd_(fd), terminal_(isatty(fd) == 1), escapes_(shows_escapes(fd)) {}

void terminal_output::hold(std::string_view text) {
    pending_ += text;
    if (pending_.size() >= flush_threshold) flush();
}

void terminal_output::write(std::string_view text) {
    if (text.empty()) return;
    line_open_ = text.back() != '\n';
    hold(text);
    screen_ += text;
    if (screen_.size() <= screen_limit) return;
    const std::size_t line = screen_.find('\n', screen_.size() - screen_limit);
    screen_.erase(0, line == std::string::npos ? screen_.size() : line);
}

void terminal_output::clear() {
    screen_.clear();
    cleared_ = true;
    // Without the sequence nothing is cleared: the text goes on where it stands.
    if (!escapes_) return;
    hold(clear_screen);
    line_open_ = false;
}

void terminal_output::set_colours() {
    if (!escapes_) return;
    coloured_ = true;
    // The screen takes the colours whole, as under a console's colour command: a clear not
    // yet sent is sent after them, a screen sent already is drawn again in them.
    const std::size_t last_clear = pending_.rfind(clear_screen);
    if (last_clear != std::string::npos) {
        pending_.insert(last_clear, blue_and_bright_white);
    } else if (cleared_) {
        hold_whole_screen();
    } else {
        hold(blue_and_bright_white);
    }
}

void terminal_output::hold_whole_screen() {
    // What was held is part of the screen drawn again, or was cleared from it.
    pending_.clear();
    if (coloured_) pending_ += blue_and_bright_white;
    pending_ += clear_screen;
    pending_ += screen_;
    line_open_ = !screen_.empty() && screen_.back() != '\n';
}

void terminal_output::redraw() {
    // Output to a file or a pipe has no screen to draw again.
    if (!escapes_) return;
    hold_whole_screen();
    flush();
}

void terminal_output::flush() {
    if (pending_.empty()) return;
    // A desk continued in the background stops before it draws over the shell; brought to
    // the front, it draws its screen whole over what the shell wrote meanwhile.
    if (terminal_ && terminal_mode::wait_until_in_front(fd_, SIGTTOU) && escapes_)
        hold_whole_screen();
    // Noted first: a signal that ends the desk during the write resets colours that may not
    // have come yet, rather than leave colours that did.
    terminal_mode::note_screen(coloured_, terminal_ && line_open_);
    write_all(fd_, pending_);
    pending_.clear();
}

void terminal_output::end_screen() {
    flush();
    terminal_mode::leave_screen();
    coloured_ = false;
    line_open_ = false;
}

}  // namespace railway
