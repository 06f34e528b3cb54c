#pragma once
// Reads white-space-separated fields from text the way the stored files are meant to be read:
// each read skips white space first; a number that does not fit or is not there fails.
#include <cstddef>
#include <optional>
#include <string_view>

namespace railway {

class field_reader {
  public:
    explicit field_reader(std::string_view text) : text_(text) {}

    [[nodiscard]] std::optional<long long> read_int64();
    [[nodiscard]] std::optional<int> read_int();
    // A token up to the next white space; fails only at the end of the text.
    [[nodiscard]] std::optional<std::string_view> read_token();
    [[nodiscard]] std::optional<char> read_char();
    // One character exactly as it stands, white space included.
    [[nodiscard]] std::optional<char> read_raw_char();

    [[nodiscard]] std::size_t position() const { return pos_; }
    [[nodiscard]] std::string_view rest() const { return text_.substr(pos_); }

  private:
    void skip_space();

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Inline: the start calls it for every byte of every booking.
[[nodiscard]] constexpr bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
[[nodiscard]] bool only_space(std::string_view text);

}  // namespace railway
