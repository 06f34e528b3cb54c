#pragma once
// The booking line as the desk writes it, read from a window of 32 bytes at once: where its
// spaces and digits are is found for the whole window together, then each number from its
// digits, so that nothing waits on the length of a number. A start reads a million of them.
#include "store/passenger.hpp"

namespace railway {

// A line from at (which is not white space) that holds six unsigned numbers of up to eight
// digits (sixteen for the PNR) each followed by one space, the last within 32 bytes, then the
// status, then the line break or the end of the text; at is moved past the status. False, at left
// alone, for any other line, which the slower readers then read as before.
[[nodiscard]] bool read_desk_line(const char*& at, const char* end, passenger& p);

}  // namespace railway
