#include "shell/terminal_output.hpp"

#include <unistd.h>

#include <cerrno>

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

void terminal_output::hold(std::string_view text) {
    pending_ += text;
    if (pending_.size() >= flush_threshold) flush();
}

void terminal_output::write(std::string_view text) {
    hold(text);
    screen_ += text;
    if (screen_.size() <= screen_limit) return;
    const std::size_t line = screen_.find('\n', screen_.size() - screen_limit);
    screen_.erase(0, line == std::string::npos ? screen_.size() : line);
}

void terminal_output::clear() {
    hold(clear_screen);
    screen_.clear();
}

void terminal_output::set_colours() {
    hold(blue_and_bright_white);
    coloured_ = true;
}

void terminal_output::redraw() {
    if (coloured_) hold(blue_and_bright_white);
    hold(clear_screen);
    hold(screen_);
    flush();
}

void terminal_output::flush() {
    write_all(fd_, pending_);
    pending_.clear();
}

}  // namespace railway
