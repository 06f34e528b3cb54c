#pragma once
// A user name held in place: at most max_user_name bytes, no allocation, trivially copied.
// Lists of a million waiting bookings are built at every start, and a string per entry
// cost more than reading the files.
#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/user_name.hpp"

namespace railway {

class short_name {
  public:
    short_name() = default;
    // Only valid user names are kept anywhere; a longer text is cut at max_user_name.
    short_name(std::string_view name)
        : size_(static_cast<std::uint8_t>(std::min(name.size(), max_user_name))) {
        std::copy_n(name.data(), size_, bytes_.data());
    }
    short_name(const std::string& name) : short_name(std::string_view(name)) {}
    short_name(const char* name) : short_name(std::string_view(name)) {}

    [[nodiscard]] std::string_view view() const { return {bytes_.data(), size_}; }
    operator std::string_view() const { return view(); }
    [[nodiscard]] std::string str() const { return std::string(view()); }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] const char* data() const { return bytes_.data(); }

    friend bool operator==(const short_name& a, const short_name& b) {
        return a.view() == b.view();
    }
    friend std::strong_ordering operator<=>(const short_name& a, const short_name& b) {
        return a.view() <=> b.view();
    }

  private:
    std::array<char, max_user_name> bytes_{};
    std::uint8_t size_ = 0;
};

}  // namespace railway
