#pragma once
// A small, strict reader of JSON for tests that parse what a program printed: objects, arrays,
// strings (escapes included), numbers, true, false and null. A number keeps its text, so
// 64-bit values come back exactly.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace railway::testing {

class json_value {
  public:
    struct number {
        std::string text;
    };
    using array = std::vector<json_value>;
    // Members in the order written.
    using object = std::vector<std::pair<std::string, json_value>>;
    using data = std::variant<std::nullptr_t, bool, number, std::string, array, object>;

    json_value() = default;
    explicit json_value(data d) : data_(std::move(d)) {}

    // Each throws std::runtime_error when the value is of another kind (or the member or item
    // is not there), so a test that reads a wrong shape fails with a reason.
    [[nodiscard]] const json_value& operator[](std::string_view key) const;
    [[nodiscard]] const json_value& operator[](std::size_t i) const;
    [[nodiscard]] std::size_t size() const;  // of an array or an object
    [[nodiscard]] long long integer() const;
    [[nodiscard]] const std::string& text() const;
    [[nodiscard]] bool boolean() const;
    [[nodiscard]] bool is_null() const { return std::holds_alternative<std::nullptr_t>(data_); }
    [[nodiscard]] const object& members() const;

  private:
    data data_;
};

// Throws std::runtime_error, naming the offset, at the first byte that is not JSON and when
// anything but white space follows the value.
[[nodiscard]] json_value parse_json(std::string_view text);

}  // namespace railway::testing
