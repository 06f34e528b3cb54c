#include "shell/line_editor.hpp"

#include <string_view>

#include "shell/console.hpp"
#include "shell/utf8.hpp"

namespace railway {

namespace {

constexpr std::string_view unreadable = "\xef\xbf\xbd";

// How a terminal's own echo shows a C0 control or DEL: ^ and the letter it is made from.
std::string caret_form(unsigned char control) {
    return {'^', static_cast<char>(control ^ 0x40)};
}

std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Moves back over the columns and blanks them, leaving the cursor where they began.
std::string rub_out(int columns) {
    return repeated("\b", columns) + repeated(" ", columns) + repeated("\b", columns);
}

}  // namespace

void line_editor::add_glyph(std::size_t bytes, std::string_view typed, bool readable) {
    if (!readable) {
        glyphs_.push_back({bytes, 1, std::string(unreadable)});
        return;
    }
    const char32_t code = utf8::decode(typed);
    if (code < 0x80 && utf8::is_control(code)) {
        glyphs_.push_back({bytes, 2, caret_form(static_cast<unsigned char>(code))});
    } else if (utf8::is_control(code)) {
        glyphs_.push_back({bytes, 1, std::string(unreadable)});
    } else {
        glyphs_.push_back({bytes, utf8::columns(code), std::string(typed)});
    }
}

std::string line_editor::settle(bool line_ends) {
    std::string echo;
    while (unsettled_ > 0) {
        const std::string_view rest = std::string_view(line_).substr(line_.size() - unsettled_);
        utf8::prefix p = utf8::read_prefix(rest);
        if (p.kind == utf8::prefix_kind::incomplete) {
            if (!line_ends) break;
            p.kind = utf8::prefix_kind::invalid;
        }
        add_glyph(p.length, rest.substr(0, p.length), p.kind == utf8::prefix_kind::character);
        echo += glyphs_.back().shown;
        unsettled_ -= p.length;
    }
    return echo;
}

std::string line_editor::erase() {
    if (unsettled_ > 0) {
        // The start of a character not yet shown: nothing on screen to rub out.
        line_.resize(line_.size() - unsettled_);
        unsettled_ = 0;
        return {};
    }
    if (glyphs_.empty()) return {};
    const glyph gone = glyphs_.back();
    glyphs_.pop_back();
    line_.resize(line_.size() - gone.bytes);
    if (gone.columns > 0) return rub_out(gone.columns);
    // A combining mark lies on the character before it: that one is drawn again without it,
    // with the marks it keeps.
    std::size_t base = glyphs_.size();
    while (base > 0 && glyphs_[base - 1].columns == 0) --base;
    if (base == 0) return {};
    std::string echo = rub_out(glyphs_[base - 1].columns);
    for (std::size_t i = base - 1; i < glyphs_.size(); ++i) echo += glyphs_[i].shown;
    return echo;
}

line_editor::step line_editor::feed(int key) {
    if (key == key_enter) return {settle(true) + "\n", true};
    if (key == key_backspace) return {erase(), false};
    if (key < 0 || key > 255) return {};
    line_.push_back(static_cast<char>(key));
    ++unsettled_;
    return {settle(false), false};
}

}  // namespace railway
