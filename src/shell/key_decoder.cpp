/*
 * Maps input bytes one at a time to key codes, remembering only whether the last byte was CR.
 */
#include "shell/key_decoder.hpp"

#include "shell/console.hpp"

namespace railway {

std::optional<int> key_decoder::feed(unsigned char byte) {
    // Must be worked out before after_cr_ is overwritten: CR LF LF gives Enter, nothing, Enter.
    const bool completes_enter = after_cr_ && byte == '\n';
    after_cr_ = byte == '\r';
    if (completes_enter) return std::nullopt;
    if (byte == '\r' || byte == '\n') return key_enter;
    if (byte == 127 || byte == 8) return key_backspace;
    return byte;
}

}  // namespace railway
