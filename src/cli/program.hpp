#pragma once
// The name each program gives itself in its messages; each program links exactly one
// definition, beside its brand.
#include <string_view>

namespace railway {

[[nodiscard]] std::string_view program_name();

}  // namespace railway
