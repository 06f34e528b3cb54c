/*
 * Maps a key code back to the bytes it types, and tells text from controls and from keys that type
 * nothing.
 */
#include "shell/keys.hpp"

#include "shell/utf8.hpp"

namespace railway {

namespace {

bool is_unreadable(int key) {
    return key >= unreadable_base && key < unreadable_base + 0x100;
}

}  // namespace

std::string typed_bytes(int key) {
    if (key >= 0 && key <= last_character) return utf8::encode(static_cast<char32_t>(key));
    // Subtracting the base gives back the byte: 0x1100e9 becomes 0xe9.
    if (is_unreadable(key)) return std::string(1, static_cast<char>(key - unreadable_base));
    return {};
}

bool types_text(int key) {
    if (key >= 0 && key <= last_character) return !utf8::is_control(static_cast<char32_t>(key));
    return is_unreadable(key);
}

}  // namespace railway
