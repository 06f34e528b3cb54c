/*
 * Walks a cursor over a borrowed text, which must outlive the reader. Each successful read leaves
 * the cursor just behind what it took, so calls must follow the order of the fields.
 */
#include "store/field_reader.hpp"

#include <charconv>
#include <climits>

namespace railway {

bool only_space(std::string_view text) {
    for (const char c : text)
        if (!is_space(c)) return false;
    return true;
}

void field_reader::skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
}

std::optional<long long> field_reader::read_int64() {
    skip_space();
    std::size_t at = pos_;
    if (at < text_.size() && text_[at] == '+') ++at;  // a leading plus reads as the number
    long long value = 0;
    const char* first = text_.data() + at;
    const char* last = text_.data() + text_.size();
    // from_chars takes a minus but no plus, hence the step over '+' above. It stops at the first
    // non-digit: "12ab" gives 12 and leaves "ab" to the next read.
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc{} || end == first) return std::nullopt;
    // Refuses "+-5", which would otherwise read as -5.
    if (at != pos_ && *first == '-') return std::nullopt;
    pos_ = static_cast<std::size_t>(end - text_.data());
    return value;
}

std::optional<int> field_reader::read_int() {
    const std::size_t start = pos_;
    const auto value = read_int64();
    if (!value || *value < INT_MIN || *value > INT_MAX) {
        // Undoes the whole read, skipped space included: 3000000000 fits long long but not int,
        // and stays unread.
        pos_ = start;
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::optional<std::string_view> field_reader::read_token() {
    skip_space();
    if (pos_ == text_.size()) return std::nullopt;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !is_space(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
}

std::optional<char> field_reader::read_char() {
    skip_space();
    return read_raw_char();
}

std::optional<char> field_reader::read_raw_char() {
    if (pos_ == text_.size()) return std::nullopt;
    return text_[pos_++];
}

}  // namespace railway
