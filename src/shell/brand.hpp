#pragma once
// The two texts in which the two programs differ.
#include <string_view>

namespace railway {

struct brand {
    std::string_view service_word;
    std::string_view exit_line;
};

// Each program links exactly one definition.
[[nodiscard]] const brand& program_brand();

}  // namespace railway
