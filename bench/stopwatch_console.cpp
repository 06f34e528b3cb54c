/*
 * Times the gaps between reads, leaving out the time spent inside them.
 */
#include "stopwatch_console.hpp"

namespace railway::bench {

int stopwatch_console::read_key() {
    // Recorded first, so the wait stands even when the inner read throws.
    read_starts();
    const int key = inner_.read_key();
    last_input_ = clock::now();
    return key;
}

std::string stopwatch_console::read_line() {
    read_starts();
    std::string line = inner_.read_line();
    last_input_ = clock::now();
    return line;
}

}  // namespace railway::bench
