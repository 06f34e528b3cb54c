#pragma once
// The listing of a directory as text, apart from any directory or terminal: the entries in
// name order, one line each, then the count of files and folders, cut into pages.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace railway {

struct directory_entry {
    std::string name;
    bool is_directory = false;
    long long size = 0;
};

// One line per entry, without line ends, and the count last. A name is shown with every
// control character and every byte that makes no UTF-8 character as '?', so that no file name
// can move the cursor or change the colours.
[[nodiscard]] std::vector<std::string> listing_lines(std::vector<directory_entry> entries);

// The lines cut into pages of page_height lines (taken as 1 when 0), the last page shorter.
// Each line of a page ends with "\n".
[[nodiscard]] std::vector<std::string> paginate(std::span<const std::string> lines,
                                                std::size_t page_height);

// The pages of the listing of these entries.
[[nodiscard]] std::vector<std::string> listing_pages(std::vector<directory_entry> entries,
                                                     std::size_t page_height);

}  // namespace railway
