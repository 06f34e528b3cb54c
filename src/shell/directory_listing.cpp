/*
 * Turns directory entries into screen text in two steps: one line per entry plus a closing count,
 * then pages of joined lines. It works only on the values passed in and keeps no state.
 */
#include "shell/directory_listing.hpp"

#include <algorithm>

#include "shell/utf8.hpp"

namespace railway {

namespace {

// Pads on the left only; text already as wide as asked comes back uncut.
std::string right_aligned(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

}  // namespace

std::vector<std::string> listing_lines(std::vector<directory_entry> entries) {
    // Names compare byte by byte, so "B" sorts before "a".
    std::sort(entries.begin(), entries.end(),
              [](const directory_entry& a, const directory_entry& b) { return a.name < b.name; });
    std::vector<std::string> lines;
    lines.reserve(entries.size() + 1);
    std::size_t files = 0;
    std::size_t folders = 0;
    for (const directory_entry& entry : entries) {
        if (entry.is_directory) {
            ++folders;
            lines.push_back("  <DIR>          " + utf8::shown_text(entry.name));
        } else {
            ++files;
            // Two spaces, 14 for the size and one more make 17 columns, the width of the folder
            // prefix, so names line up.
            lines.push_back("  " + right_aligned(std::to_string(entry.size), 14) + " " +
                            utf8::shown_text(entry.name));
        }
    }
    lines.push_back("  " + right_aligned(std::to_string(files), 14) + " File(s), " +
                    std::to_string(folders) + " Dir(s)");
    return lines;
}

std::vector<std::string> paginate(std::span<const std::string> lines, std::size_t page_height) {
    const std::size_t height = std::max<std::size_t>(page_height, 1);
    std::vector<std::string> pages;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Five lines at height 2 open pages at 0, 2 and 4. Index 0 always opens one, so back() has
        // a page to add to; no lines give no pages.
        if (i % height == 0) pages.emplace_back();
        pages.back() += lines[i];
        pages.back() += '\n';
    }
    return pages;
}

std::vector<std::string> listing_pages(std::vector<directory_entry> entries,
                                       std::size_t page_height) {
    return paginate(listing_lines(std::move(entries)), page_height);
}

}  // namespace railway
