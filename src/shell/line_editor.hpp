#pragma once
// The editing of one typed line, apart from any terminal.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace railway {

// Every byte typed is kept, so that what the user typed reaches the checks of the caller as it
// is. The echo shows it as typed: UTF-8 characters whole once their last byte has come, and
// controls and bytes that make no character as a visible stand-in (^I for a Tab, U+FFFD for
// an unreadable byte). Backspace takes back one whole character and rubs out all its columns.
class line_editor {
  public:
    struct step {
        std::string echo;
        bool done = false;
    };

    [[nodiscard]] step feed(int key);
    [[nodiscard]] const std::string& line() const { return line_; }

  private:
    // One character of the line as it stands on screen.
    struct glyph {
        std::size_t bytes;
        int columns;
        std::string shown;
    };

    // Takes the characters that the bytes not yet shown make, and gives their echo.
    [[nodiscard]] std::string settle(bool line_ends);
    void add_glyph(std::size_t bytes, std::string_view typed, bool readable);
    [[nodiscard]] std::string erase();

    std::string line_;
    // The bytes at the end of line_ that make no whole character yet.
    std::size_t unsettled_ = 0;
    std::vector<glyph> glyphs_;
};

}  // namespace railway
