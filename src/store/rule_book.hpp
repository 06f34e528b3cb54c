#pragma once
// The rules of the railway that the stored state keeps on every store, each named once with
// the one line that says it is broken. Both checkers, the start-up notes and the tests take
// their words from here, so the same breakage reads the same on the text files and on a
// database.
#include <string>
#include <string_view>

#include "store/passenger.hpp"

namespace railway::rules {

// A value as it may be shown on a terminal: bytes that are not printable ASCII, a backslash
// and a double quote are written as \xHH, so that nothing read from the store can move the
// cursor or hide in the line.
[[nodiscard]] std::string shown(std::string_view value);

// A booking names a train, two stations, a compartment and a status the railway has.
[[nodiscard]] bool known(const passenger& p);
[[nodiscard]] std::string unknown_booking(std::string_view user, const passenger& p);

// Every line of an account file after the verifier is a booking (the text files only).
[[nodiscard]] std::string unreadable_lines(std::string_view user, std::size_t lines,
                                           std::string_view first);

}  // namespace railway::rules
