/*
 * Serves keys and lines from one script through a shared position, so reads of both kinds consume
 * it in order.
 */
#include "shell/scripted_console.hpp"

#include <algorithm>

namespace railway {

std::string scripted_console::take_output() {
    std::string fresh = output_.substr(taken_);
    taken_ = output_.size();
    return fresh;
}

int scripted_console::read_key() {
    if (next_ == script_.size()) throw end_of_input{};
    const auto c = static_cast<unsigned char>(script_[next_++]);
    if (c == '\n' || c == '\r') return key_enter;
    if (c == 127) return key_backspace;
    return c;
}

std::string scripted_console::read_line() {
    if (next_ == script_.size()) throw end_of_input{};
    const std::size_t end = script_.find_first_of("\r\n", next_);
    // An unfinished line counts as ended input; next_ stays, so read_key can still take its bytes.
    if (end == std::string::npos) throw end_of_input{};
    std::string line = script_.substr(next_, end - next_);
    // Skips one end byte only: after "\r\n" the "\n" remains, as an empty line or another Enter.
    next_ = end + 1;
    return line;
}

void scripted_console::pause_until(clock::time_point deadline) {
    // A deadline already past must not turn the clock back.
    clock_ = std::max(clock_, deadline);
    output_ += pause_marker;
}

}  // namespace railway
