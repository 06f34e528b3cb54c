#pragma once
// Joins texts into one string. Chains of operator+ on temporaries make gcc 12 warn about
// overlapping copies (-Wrestrict) that cannot happen; appending in place does not.
#include <initializer_list>
#include <string>
#include <string_view>

namespace railway {

[[nodiscard]] inline std::string concat(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    std::string text;
    text.reserve(size);
    for (const std::string_view part : parts) text += part;
    return text;
}

}  // namespace railway
