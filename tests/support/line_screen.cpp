/*
 * Replays an echo onto a row of cells, one piece at a time, overwriting at the cursor as a
 * terminal does, then joins the cells into the text shown.
 */
#include "support/line_screen.hpp"

#include <vector>

#include "shell/utf8.hpp"

namespace railway::testing {

shown_line show_echo(std::string_view echo) {
    // One entry a column; the right half of a wide character is empty.
    std::vector<std::string> cells;
    int cursor = 0;
    while (!echo.empty() && echo.front() != '\n') {
        const utf8::prefix p = utf8::read_prefix(echo);
        const std::string_view piece = echo.substr(0, p.length);
        echo.remove_prefix(p.length);
        if (piece == "\b") {
            if (cursor > 0) --cursor;
            continue;
        }
        // A piece that is not a whole character is not decoded and takes one column.
        const int width =
            p.kind == utf8::prefix_kind::character ? utf8::columns(utf8::decode(piece)) : 1;
        if (width == 0) {
            // After a wide character the mark lands in its empty right half, and joining the cells
            // still puts it behind the character. At column 0 it is dropped.
            if (cursor > 0) cells[static_cast<std::size_t>(cursor - 1)] += piece;
            continue;
        }
        const auto at = static_cast<std::size_t>(cursor);
        if (cells.size() < at + static_cast<std::size_t>(width))
            cells.resize(at + static_cast<std::size_t>(width), " ");
        cells[at] = std::string(piece);
        for (int i = 1; i < width; ++i) cells[at + static_cast<std::size_t>(i)].clear();
        cursor += width;
    }
    shown_line line;
    for (const std::string& cell : cells) line.text += cell;
    while (!line.text.empty() && line.text.back() == ' ') line.text.pop_back();
    line.cursor = cursor;
    return line;
}

}  // namespace railway::testing
