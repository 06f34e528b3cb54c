#pragma once
// Input bytes as the key codes the screens compare, one code per key press, whatever the
// terminal sends: a whole escape sequence (CSI and SS3 forms, the Linux console's and rxvt's
// own) is one key, Alt with a key is one key, a UTF-8 character is one key.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "shell/keys.hpp"

namespace railway {

// CR and LF are both Enter, and a CR LF pair is one Enter; 127 and 8 are both Backspace.
// Escape alone and Alt with a key look alike but for time: a terminal sends the bytes of one
// key together, so the reader calls expire() when no byte has come for a moment while
// holding() is true.
class key_decoder {
  public:
    void feed(unsigned char byte);
    // The typing stopped inside a key: Escape alone is key_escape, the start of a sequence is
    // key_other, and a character cut short is unreadable bytes.
    void expire();
    // Bytes are held that may yet be part of one key.
    [[nodiscard]] bool holding() const;
    // The next key decoded, oldest first.
    [[nodiscard]] std::optional<int> next();

  private:
    enum class state {
        plain,
        // After ESC.
        escape,
        // After ESC [ or ESC O: the parameters until the final byte.
        csi,
        ss3,
        // After ESC [ [, the Linux console's function keys: one byte more.
        linux_function,
    };

    using key_of_sequence = int (*)(std::string_view parameters, unsigned char final);

    void plain_byte(unsigned char byte);
    void sequence_byte(unsigned char byte);
    // A byte after CSI or SS3: a parameter, the final byte that makes the key, or a byte
    // that breaks the sequence.
    void sequence_byte_after(unsigned char byte, bool final, key_of_sequence key_of);
    void character_byte(unsigned char byte);
    // A key is ready; held with Alt it is one key_other, whatever it was.
    void emit(int key);
    // The sequence ended without its final byte: one key, then the byte goes on alone.
    void broken(unsigned char byte);

    state state_ = state::plain;
    bool alt_ = false;
    bool after_cr_ = false;
    // The bytes of a UTF-8 character not yet whole.
    std::string character_;
    // The parameter and intermediate bytes of a sequence; a longer one than any key sends
    // keeps only its start.
    std::string parameters_;
    std::deque<int> ready_;
};

}  // namespace railway
