/*
 * Turns key codes into edits of a row of glyphs and hands back, for each key, the text that makes
 * the terminal show the edit. The edits change glyphs_ and cursor_ together and work out their
 * echo in columns, taking the terminal's cursor to stand where cursor_ says. Each echo therefore
 * has to be written in full and in order, or later ones are drawn in the wrong place.
 */
#include "shell/line_editor.hpp"

#include <string_view>

#include "shell/keys.hpp"
#include "shell/utf8.hpp"

namespace railway {

namespace {

constexpr std::string_view unreadable = "\xef\xbf\xbd";

std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

std::string back(int columns) {
    return repeated("\b", columns);
}

struct look {
    int columns;
    std::string shown;
};

// How a terminal's own echo shows a C0 control: ^ and the letter it is made from.
look how_shown(int key, const std::string& bytes) {
    if (key >= unreadable_base) return {1, std::string(unreadable)};
    const auto code = static_cast<char32_t>(key);
    if (code < 0x80 && utf8::is_control(code)) return {2, {'^', static_cast<char>(code ^ 0x40)}};
    if (utf8::is_control(code)) return {1, std::string(unreadable)};
    const int width = utf8::columns(code);
    // What the C library does not know as printable is not written as it is.
    if (width < 0) return {1, std::string(unreadable)};
    return {width, bytes};
}

}  // namespace

std::string line_editor::line() const {
    std::string text;
    for (const glyph& g : glyphs_) text += g.bytes;
    return text;
}

int line_editor::columns(std::size_t first, std::size_t last) const {
    int sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += glyphs_[i].columns;
    return sum;
}

std::string line_editor::shown(std::size_t first, std::size_t last) const {
    std::string text;
    for (std::size_t i = first; i < last; ++i) text += glyphs_[i].shown;
    return text;
}

std::size_t line_editor::next_stop(std::size_t from) const {
    std::size_t at = from + 1;
    while (at < glyphs_.size() && glyphs_[at].columns == 0) ++at;
    return at;
}

std::size_t line_editor::previous_stop(std::size_t from) const {
    // Needs from above 0, since 0 - 1 would wrap round to a huge index; feed() checks the cursor
    // first.
    std::size_t at = from - 1;
    while (at > 0 && glyphs_[at].columns == 0) --at;
    return at;
}

std::string line_editor::insert(glyph g) {
    const auto at = glyphs_.begin() + static_cast<std::ptrdiff_t>(cursor_);
    std::string echo = g.shown;
    const bool combines = g.columns == 0;
    glyphs_.insert(at, std::move(g));
    ++cursor_;
    // A combining mark joins the character before it on screen and moves nothing after it.
    if (combines) return echo;
    const std::size_t end = glyphs_.size();
    // Typing X between a and b echoes X, then b again, then one backspace to stand after the X.
    return echo + shown(cursor_, end) + back(columns(cursor_, end));
}

std::string line_editor::remove(std::size_t first, std::size_t last) {
    // A mark has no column of its own to rub out, so drawing starts at its base character:
    // Backspace after e and a combining accent steps back one column, blanks it and writes the e
    // alone.
    std::size_t from = first;
    while (from > 0 && glyphs_[from].columns == 0) --from;
    const int old_rest = columns(from, glyphs_.size());
    // Back to where the change starts, and that part of the line rubbed out.
    std::string echo = back(columns(from, cursor_)) + repeated(" ", old_rest) + back(old_rest);
    glyphs_.erase(glyphs_.begin() + static_cast<std::ptrdiff_t>(first),
                  glyphs_.begin() + static_cast<std::ptrdiff_t>(last));
    // A cursor past the removed glyphs shifts with them; one inside falls to their start, as when
    // Escape clears five glyphs with the cursor at 3.
    if (cursor_ >= last) {
        cursor_ -= last - first;
    } else if (cursor_ > first) {
        cursor_ = first;
    }
    const std::size_t end = glyphs_.size();
    return echo + shown(from, end) + back(columns(cursor_, end));
}

std::string line_editor::move_to(std::size_t position) {
    const std::size_t from = cursor_;
    cursor_ = position;
    // Going left takes backspaces, one per column; going right writes the passed glyphs again.
    if (position < from) return back(columns(position, from));
    return shown(from, position);
}

line_editor::step line_editor::feed(int key) {
    const std::size_t end = glyphs_.size();
    switch (key) {
        case key_enter:
            // The cursor goes to the end first, so that the line break does not come in the middle
            // of the typed text.
            return {move_to(end) + "\n", true};
        case key_backspace:
            // Takes one glyph, so a mark goes before its base character, while Delete takes both.
            return {cursor_ == 0 ? std::string() : remove(cursor_ - 1, cursor_)};
        case key_delete:
            return {cursor_ == end ? std::string() : remove(cursor_, next_stop(cursor_))};
        case key_escape:
        case key_kill_line:
            return {remove(0, end)};
        case key_left:
            return {cursor_ == 0 ? std::string() : move_to(previous_stop(cursor_))};
        case key_right:
            return {cursor_ == end ? std::string() : move_to(next_stop(cursor_))};
        case key_home:
            return {move_to(0)};
        case key_end:
            return {move_to(end)};
        default:
            break;
    }
    std::string bytes = typed_bytes(key);
    if (bytes.empty()) return {};
    look l = how_shown(key, bytes);
    return {insert({std::move(bytes), l.columns, std::move(l.shown)})};
}

}  // namespace railway
