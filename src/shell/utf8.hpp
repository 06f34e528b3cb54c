#pragma once
// Characters of UTF-8 text as a terminal shows them: where one ends, whether it is a control
// that must not reach the terminal as it is, and how many columns it takes.
#include <cstddef>
#include <string>
#include <string_view>

namespace railway::utf8 {

enum class prefix_kind {
    // A whole character; its bytes are the prefix.
    character,
    // The valid start of a character that needs more bytes.
    incomplete,
    // Bytes that start no character, to be taken as one unreadable character.
    invalid,
};

struct prefix {
    prefix_kind kind;
    std::size_t length;
};

// What the bytes at the start of a non-empty text are. An invalid prefix is the longest
// start of a sequence that could have been valid, at least one byte.
[[nodiscard]] prefix read_prefix(std::string_view text);

// The code point of a whole character, as read_prefix found it.
[[nodiscard]] char32_t decode(std::string_view character);

// Controls of C0 and C1, DEL, and the marks that reorder text on screen: a terminal would act
// on them instead of showing them.
[[nodiscard]] bool is_control(char32_t code);

// Columns on a terminal, as the C library's wcwidth gives them under a UTF-8 locale: 0 for
// combining marks, 2 for wide characters, -1 for a code point it does not know as printable.
[[nodiscard]] int columns(char32_t code);

// The UTF-8 bytes of a code point below U+110000.
[[nodiscard]] std::string encode(char32_t code);

// The text with every control and every byte that makes no character as '?', so that it
// cannot move the cursor or change the colours of a terminal it is written to.
[[nodiscard]] std::string shown_text(std::string_view text);

}  // namespace railway::utf8
