#pragma once
// The editing of one typed line, apart from any terminal.
#include <cstddef>
#include <string>
#include <vector>

namespace railway {

// The line as the console's line input had it: Left and Right move the cursor a character,
// Home and End to the line's ends, Backspace takes back the character before the cursor and
// Delete the one under it, Escape and Ctrl-U clear the line, Enter gives it. Every character
// typed is kept as typed, so that the checks of the caller see what the user typed; the echo
// shows it in place: UTF-8 characters whole, controls and bytes that make no character as a
// visible stand-in (^I for a Tab, U+FFFD for an unreadable byte), in as many columns as a
// terminal gives them. The echo moves the cursor back with backspaces only, so it works on
// any terminal.
class line_editor {
  public:
    struct step {
        std::string echo;
        bool done = false;
    };

    // A key code as the key decoder gives it.
    [[nodiscard]] step feed(int key);
    [[nodiscard]] std::string line() const;

  private:
    // One character of the line as it stands on screen.
    struct glyph {
        std::string bytes;
        int columns;
        std::string shown;
    };

    [[nodiscard]] std::string insert(glyph g);
    // Takes out the glyphs [first, last) and draws the line again from the start of the
    // character on screen that holds the first of them.
    [[nodiscard]] std::string remove(std::size_t first, std::size_t last);
    [[nodiscard]] std::string move_to(std::size_t position);
    // Columns of the glyphs [first, last).
    [[nodiscard]] int columns(std::size_t first, std::size_t last) const;
    [[nodiscard]] std::string shown(std::size_t first, std::size_t last) const;
    // The next and previous places for the cursor: never between a character and the marks
    // that combine with it.
    [[nodiscard]] std::size_t next_stop(std::size_t from) const;
    [[nodiscard]] std::size_t previous_stop(std::size_t from) const;

    std::vector<glyph> glyphs_;
    // The glyphs before the cursor.
    std::size_t cursor_ = 0;
};

}  // namespace railway
