/*
 * Both reads take bytes through one cursor, which works out each byte from its index, so the
 * repeated body is never built in memory.
 */
#include "quiet_console.hpp"

#include <utility>

namespace railway::bench {

unsigned char quiet_console::next_byte() {
    const std::string& prefix = script_.prefix;
    const std::string& body = script_.body;
    const std::size_t i = next_++;
    if (i < prefix.size()) return static_cast<unsigned char>(prefix[i]);
    // With a 2-byte prefix and the body "abc" played twice, index 6 gives k = 4 and so 'b'.
    if (const std::size_t k = i - prefix.size(); k < body.size() * script_.times)
        return static_cast<unsigned char>(body[k % body.size()]);
    // The cursor stays at the end, so a later read throws again, but at_end_ is emptied before its
    // one call.
    next_ = i;
    if (at_end_) std::exchange(at_end_, nullptr)();
    throw end_of_input{};
}

int quiet_console::read_key() {
    const unsigned char c = next_byte();
    return c == '\n' || c == '\r' ? key_enter : c;
}

std::string quiet_console::read_line() {
    std::string line;
    for (unsigned char c = next_byte(); c != '\n' && c != '\r'; c = next_byte())
        line.push_back(static_cast<char>(c));
    return line;
}

}  // namespace railway::bench
