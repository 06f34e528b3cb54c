/*
 * Plays the script through one cursor, next_, which key and line reads share, so a byte taken by
 * one is gone for the other. In bytes mode the reads take from the script directly; as_terminal
 * they go through input_, which gets its bytes from typed_byte. When the script is used up,
 * input_ends runs the hook and throws end_of_input.
 */
#include "support/scripted_console.hpp"

#include <algorithm>
#include <utility>

namespace railway::testing {

scripted_console::scripted_console(typing how, std::vector<std::string> bursts) : typing_(how) {
    for (std::string& b : bursts) type(b);
}

std::optional<unsigned char> scripted_console::typed_byte(bool holding) {
    // The pause after a burst ends the key it left unfinished, and is nothing otherwise.
    if (std::exchange(paused_, false) && holding) return std::nullopt;
    char byte = 0;
    if (!take(next_, byte)) {
        if (holding) return std::nullopt;
        input_ends();
    }
    // take() puts at back to 0 only after the last byte of a text, so for "ab" this is false after
    // a and true after b.
    paused_ = next_.at == 0;
    return static_cast<unsigned char>(byte);
}

std::string scripted_console::take_output() {
    std::string fresh = output_.substr(taken_);
    taken_ = output_.size();
    return fresh;
}

// Skips empty parts and those with no rounds left. With "ab" played twice, the cursor goes from
// {0,0,0} through {0,0,1}, {0,1,0} and {0,1,1} to {0,2,0}; the next call moves on to part 1.
bool scripted_console::take(cursor& c, char& byte) const {
    while (c.part < parts_.size()) {
        const script_part& p = parts_[c.part];
        if (p.text.empty() || c.round >= p.times) {
            c = {c.part + 1, 0, 0};
            continue;
        }
        byte = p.text[c.at++];
        if (c.at == p.text.size()) c = {c.part, c.round + 1, 0};
        return true;
    }
    return false;
}

bool scripted_console::script_done() const {
    cursor c = next_;
    char byte = 0;
    return !take(c, byte);
}

void scripted_console::input_ends() {
    // Emptied before it runs, so a later read at the end cannot run it again.
    if (at_end_) std::exchange(at_end_, nullptr)();
    throw end_of_input{};
}

void scripted_console::write(std::string_view text) {
    bytes_ += text.size();
    if (keep_ == keep_output::all) output_ += text;
}

void scripted_console::report(std::string_view line) {
    reports_ += line;
    reports_ += '\n';
}

void scripted_console::mark(std::string_view marker) {
    if (keep_ == keep_output::all) output_ += marker;
}

int scripted_console::read_key() {
    if (typing_ == typing::as_terminal)
        return input_.read_key([this](bool holding) { return typed_byte(holding); });
    char byte = 0;
    if (!take(next_, byte)) input_ends();
    const auto c = static_cast<unsigned char>(byte);
    if (c == '\n' || c == '\r') return key_enter;
    if (c == 127) return key_backspace;
    return c;
}

std::string scripted_console::read_line() {
    if (typing_ == typing::as_terminal)
        return input_.read_line([this](bool holding) { return typed_byte(holding); },
                                [this](std::string_view echo) { write(echo); });
    // A line without its end is not typed yet: it stays for a script that goes on.
    const cursor start = next_;
    std::string line;
    for (char byte = 0;;) {
        if (!take(next_, byte)) {
            next_ = start;
            input_ends();
        }
        if (byte == '\n' || byte == '\r') return line;
        line.push_back(byte);
    }
}

void scripted_console::pause_until(clock::time_point deadline) {
    // A deadline already past must not turn the clock back.
    clock_ = std::max(clock_, deadline);
    mark(pause_marker);
}

}  // namespace railway::testing
