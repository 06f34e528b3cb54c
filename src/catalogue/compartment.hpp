#pragma once
// The four compartment classes of every train, 60 seats each. The code 1..4 is what the
// booking lines store and what the user presses; inside the desk a compartment is this type,
// made only through the checked conversion.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace railway {

enum class compartment { ac1 = 1, ac2 = 2, nonac1 = 3, nonac2 = 4 };

inline constexpr int compartment_count = 4;
inline constexpr int compartment_seats = 60;
inline constexpr std::array<compartment, compartment_count> all_compartments = {
    compartment::ac1, compartment::ac2, compartment::nonac1, compartment::nonac2};

// Nothing for a code outside 1..4.
[[nodiscard]] constexpr std::optional<compartment> compartment_from_code(int code) {
    if (code < 1 || code > compartment_count) return std::nullopt;
    return static_cast<compartment>(code);
}
[[nodiscard]] constexpr int code_of(compartment c) {
    return static_cast<int>(c);
}
// Its place in arrays of four.
[[nodiscard]] constexpr std::size_t slot_of(compartment c) {
    return static_cast<std::size_t>(code_of(c) - 1);
}
// As the screens name the class.
[[nodiscard]] constexpr std::string_view compartment_name(compartment c) {
    constexpr std::array<std::string_view, compartment_count> names = {"1st AC", "2nd AC",
                                                                       "1st NON AC", "2nd NON AC"};
    return names[slot_of(c)];
}

}  // namespace railway
