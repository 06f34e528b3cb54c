#include "shell/key_decoder.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "shell/utf8.hpp"

namespace railway {

namespace {

constexpr unsigned char escape_byte = 0x1b;
// No key sends more parameters than this; a sequence that does is still one key.
constexpr std::size_t parameters_kept = 16;

bool is_final(unsigned char byte) {
    return byte >= 0x40 && byte <= 0x7e;
}

// Parameter bytes (digits, ';' and the like) and intermediate bytes.
bool is_parameter(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x3f;
}

struct key_name {
    unsigned char final;
    int key;
};

// The cursor keys, as xterm and its followers send them after CSI or SS3.
constexpr std::array<key_name, 6> cursor_keys = {{
    {'A', key_up},
    {'B', key_down},
    {'C', key_right},
    {'D', key_left},
    {'H', key_home},
    {'F', key_end},
}};

// The editing keys of the VT220 form, CSI n ~; 7 and 8 are rxvt's Home and End.
constexpr std::array<int, 9> tilde_keys = {
    key_other,   key_home,      key_insert, key_delete, key_end,
    key_page_up, key_page_down, key_home,   key_end,
};

// The keypad in application mode (SS3), which types what its keys show.
constexpr std::array<key_name, 18> keypad_keys = {{
    {'M', key_enter},
    {'X', '='},
    {'j', '*'},
    {'k', '+'},
    {'l', ','},
    {'m', '-'},
    {'n', '.'},
    {'o', '/'},
    {'p', '0'},
    {'q', '1'},
    {'r', '2'},
    {'s', '3'},
    {'t', '4'},
    {'u', '5'},
    {'v', '6'},
    {'w', '7'},
    {'x', '8'},
    {'y', '9'},
}};

template <std::size_t N>
int named(const std::array<key_name, N>& names, unsigned char final) {
    for (const key_name& n : names) {
        if (n.final == final) return n.key;
    }
    return key_other;
}

// A key held with Shift, Alt or Ctrl carries its modifiers as the second parameter; 1 means
// none.
bool without_modifiers(std::string_view modifiers) {
    return modifiers.empty() || modifiers == "1";
}

int csi_key(std::string_view parameters, unsigned char final) {
    const std::size_t semicolon = parameters.find(';');
    const std::string_view number = parameters.substr(0, semicolon);
    const std::string_view modifiers =
        semicolon == std::string_view::npos ? std::string_view{} : parameters.substr(semicolon + 1);
    if (!without_modifiers(modifiers)) return key_other;
    if (final == '~') {
        if (number.size() != 1 || number[0] < '1' || number[0] > '8') return key_other;
        return tilde_keys[static_cast<std::size_t>(number[0] - '0')];
    }
    if (!number.empty() && number != "1") return key_other;
    return named(cursor_keys, final);
}

int ss3_key(std::string_view parameters, unsigned char final) {
    if (!parameters.empty()) return key_other;
    const int cursor = named(cursor_keys, final);
    return cursor != key_other ? cursor : named(keypad_keys, final);
}

}  // namespace

void key_decoder::emit(int key) {
    ready_.push_back(alt_ ? key_other : key);
    alt_ = false;
}

void key_decoder::broken(unsigned char byte) {
    state_ = state::plain;
    emit(key_other);
    plain_byte(byte);
}

void key_decoder::character_byte(unsigned char byte) {
    character_ += static_cast<char>(byte);
    const utf8::prefix p = utf8::read_prefix(character_);
    if (p.kind == utf8::prefix_kind::incomplete) return;
    if (p.kind == utf8::prefix_kind::character) {
        emit(static_cast<int>(utf8::decode(character_)));
        character_.clear();
        return;
    }
    // What came before the byte that broke the character is unreadable, a key a byte; that
    // byte starts afresh.
    const std::string held = std::exchange(character_, {});
    for (std::size_t i = 0; i < p.length; ++i)
        emit(unreadable_byte(static_cast<unsigned char>(held[i])));
    for (std::size_t i = p.length; i < held.size(); ++i)
        plain_byte(static_cast<unsigned char>(held[i]));
}

void key_decoder::plain_byte(unsigned char byte) {
    if (!character_.empty()) {
        character_byte(byte);
        return;
    }
    const bool completes_enter = after_cr_ && byte == '\n';
    after_cr_ = byte == '\r';
    if (completes_enter) return;
    if (byte == escape_byte) {
        state_ = state::escape;
    } else if (byte == '\r' || byte == '\n') {
        emit(key_enter);
    } else if (byte == 127 || byte == 8) {
        emit(key_backspace);
    } else if (byte < 0x80) {
        emit(byte);
    } else {
        character_byte(byte);
    }
}

void key_decoder::sequence_byte(unsigned char byte) {
    switch (state_) {
        case state::plain:
            plain_byte(byte);
            return;
        case state::escape:
            if (byte == '[' || byte == 'O') {
                state_ = byte == '[' ? state::csi : state::ss3;
                parameters_.clear();
            } else if (byte == escape_byte && !alt_) {
                // ESC ESC [ A and the like: Alt with a key that sends a sequence itself.
                alt_ = true;
            } else if (byte == escape_byte) {
                emit(key_other);  // Alt with Escape; this ESC starts a key of its own
            } else {
                state_ = state::plain;
                alt_ = true;
                plain_byte(byte);
            }
            return;
        case state::csi:
            if (byte == '[' && parameters_.empty()) {
                state_ = state::linux_function;
                return;
            }
            // '$' ends rxvt's keys held with Shift.
            sequence_byte_after(byte, is_final(byte) || byte == '$', csi_key);
            return;
        case state::ss3:
            sequence_byte_after(byte, is_final(byte), ss3_key);
            return;
        case state::linux_function:
            if (!is_final(byte)) {
                broken(byte);
                return;
            }
            state_ = state::plain;
            emit(key_other);
            return;
    }
}

void key_decoder::sequence_byte_after(unsigned char byte, bool final, key_of_sequence key_of) {
    if (final) {
        state_ = state::plain;
        emit(key_of(parameters_, byte));
    } else if (is_parameter(byte)) {
        if (parameters_.size() < parameters_kept) parameters_ += static_cast<char>(byte);
    } else {
        broken(byte);
    }
}

void key_decoder::feed(unsigned char byte) {
    sequence_byte(byte);
}

void key_decoder::expire() {
    if (state_ == state::escape) emit(key_escape);
    if (state_ != state::plain && state_ != state::escape) emit(key_other);
    state_ = state::plain;
    const std::string held = std::exchange(character_, {});
    for (const char c : held) emit(unreadable_byte(static_cast<unsigned char>(c)));
}

bool key_decoder::holding() const {
    return state_ != state::plain || !character_.empty();
}

std::optional<int> key_decoder::next() {
    if (ready_.empty()) return std::nullopt;
    const int key = ready_.front();
    ready_.pop_front();
    return key;
}

}  // namespace railway
