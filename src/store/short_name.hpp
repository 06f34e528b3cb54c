#pragma once
// A user name held in place: at most max_user_name bytes, no allocation, trivially copied.
// Lists of a million waiting bookings are built at every start, and a string per entry
// cost more than reading the files.
#include <algorithm>
#include <array>
#include <compare>
#include <cstring>
#include <string>
#include <string_view>

#include "store/user_name.hpp"

namespace railway {

class short_name {
  public:
    short_name() = default;
    // Only valid user names (letters and digits) are kept anywhere; a longer text is cut at
    // max_user_name.
    short_name(std::string_view name) {
        std::copy_n(name.data(), std::min(name.size(), max_user_name), bytes_.data());
    }
    short_name(const std::string& name) : short_name(std::string_view(name)) {}
    short_name(const char* name) : short_name(std::string_view(name)) {}

    [[nodiscard]] std::size_t size() const {
        return static_cast<std::size_t>(std::find(bytes_.begin(), bytes_.end(), '\0') -
                                        bytes_.begin());
    }
    [[nodiscard]] const char* data() const { return bytes_.data(); }
    [[nodiscard]] std::string_view view() const { return {bytes_.data(), size()}; }
    operator std::string_view() const { return view(); }
    [[nodiscard]] std::string str() const { return std::string(view()); }

    // The padding sorts below every letter and digit, so the bytes compare as the names do.
    friend bool operator==(const short_name& a, const short_name& b) {
        return a.bytes_ == b.bytes_;
    }
    friend std::strong_ordering operator<=>(const short_name& a, const short_name& b) {
        const int c = std::memcmp(a.bytes_.data(), b.bytes_.data(), max_user_name);
        return c < 0   ? std::strong_ordering::less
               : c > 0 ? std::strong_ordering::greater
                       : std::strong_ordering::equal;
    }

  private:
    // Zero after the name.
    std::array<char, max_user_name> bytes_{};
};

}  // namespace railway
