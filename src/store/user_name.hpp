#pragma once
#include <string_view>

namespace railway {

inline constexpr std::size_t min_user_name = 6;
inline constexpr std::size_t max_user_name = 16;

// 6 to 16 ASCII letters and digits. Only such a name ever becomes part of a path.
[[nodiscard]] constexpr bool valid_user_name(std::string_view name) {
    if (name.size() < min_user_name || name.size() > max_user_name) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

}  // namespace railway
