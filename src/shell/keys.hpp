#pragma once
// The keys a console reads: one code per key press, whatever bytes the terminal sent for it.
#include <string>

namespace railway {

// Below 0x80 a code is the ASCII character or control typed; Enter is always key_enter and
// Backspace always key_backspace, whichever byte the terminal sends for them.
inline constexpr int key_enter = 13;
inline constexpr int key_backspace = 8;
inline constexpr int key_escape = 27;
// Ctrl-U, which clears a typed line.
inline constexpr int key_kill_line = 0x15;

// From 0x80 to U+10FFFF a code is a character typed as UTF-8, by its code point.
inline constexpr int last_character = 0x10ffff;

// A byte that makes no character (a Latin-1 terminal's letter, say) keeps its value above
// every character, so that it is never taken for one.
inline constexpr int unreadable_base = 0x110000;
[[nodiscard]] constexpr int unreadable_byte(unsigned char byte) {
    return unreadable_base + byte;
}

// Keys that type nothing. Above all of the codes before.
inline constexpr int key_up = 0x110100;
inline constexpr int key_down = key_up + 1;
inline constexpr int key_right = key_up + 2;
inline constexpr int key_left = key_up + 3;
inline constexpr int key_home = key_up + 4;
inline constexpr int key_end = key_up + 5;
inline constexpr int key_insert = key_up + 6;
inline constexpr int key_delete = key_up + 7;
inline constexpr int key_page_up = key_up + 8;
inline constexpr int key_page_down = key_up + 9;
// Every other key: function keys, Alt with a key, keys held with Shift or Ctrl, and any
// sequence the desk has no use for.
inline constexpr int key_other = key_up + 10;

// The bytes a key types into a line or a password: a character's UTF-8, an unreadable byte as
// it came, nothing for a key that types nothing.
[[nodiscard]] std::string typed_bytes(int key);

// A key that is one character (or one unreadable byte) of text rather than a control or a
// key that types nothing.
[[nodiscard]] bool types_text(int key);

}  // namespace railway
