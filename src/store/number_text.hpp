#pragma once
// A number as the stored formats write it: its decimal digits, a minus before a negative one.
#include <charconv>
#include <string>

namespace railway {

inline void append_number(std::string& text, long long n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    text.append(digits, end);
}

}  // namespace railway
