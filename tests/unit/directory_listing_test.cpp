// The listing of the working directory as text: lines, names made safe, and pages.
#include "shell/directory_listing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace railway {
namespace {

// Builds an entry that is not a directory. The name is a std::string, so it can hold a NUL byte.
directory_entry file(std::string name, long long size) {
    return {std::move(name), false, size};
}
// The size of 0 is not shown, as a directory's line has <DIR> where a file has its size.
directory_entry folder(std::string name) {
    return {std::move(name), true, 0};
}

// One table row: entries in any order and the exact pages they must become at that height.
struct listing_case {
    std::string_view name;
    std::vector<directory_entry> entries;
    std::size_t page_height;
    std::vector<std::string> pages;
};

TEST(directory_listing, formats_entries_into_pages) {
    // A size is right-aligned in 14 columns after two spaces, so names normally start after 17
    // characters, on <DIR> lines as well. A 15-digit size moves its name one place to the right.
    const std::string none = "               0 File(s), 0 Dir(s)\n";
    // Names sort by byte, so "C" comes before "a dir". A well-formed C1 control or reordering mark
    // becomes one '?', the stray bytes ff and fe one each, and the cut-off e6 97 a single one. The
    // "csi" literal is split because its hex escape would otherwise take in the "2", and the NUL
    // name passes its length because a plain literal would end at the NUL.
    const std::vector<listing_case> cases = {
        {"an empty directory has the count alone", {}, 23, {none}},
        {"entries in name order, folders and files alike",
         {file("b.txt", 12), folder("a dir"), file("C", 0)},
         23,
         {"               0 C\n"
          "  <DIR>          a dir\n"
          "              12 b.txt\n"
          "               2 File(s), 1 Dir(s)\n"}},
        {"a size wider than its column pushes the name on",
         {file("big", 123456789012345)},
         23,
         {"  123456789012345 big\n"
          "               1 File(s), 0 Dir(s)\n"}},
        {"control characters in names are shown as '?'",
         {file("esc\x1b[2Jclear", 1), file("tab\there", 2), file("two\nlines", 3),
          file(std::string("nul\0!", 5), 4), file("del\x7f", 5)},
         23,
         {"               5 del?\n"
          "               1 esc?[2Jclear\n"
          "               4 nul?!\n"
          "               2 tab?here\n"
          "               3 two?lines\n"
          "               5 File(s), 0 Dir(s)\n"}},
        {"C1 controls, reordering marks and broken UTF-8 are shown as '?', letters kept",
         {folder("caf\xc3\xa9"),
          file("csi\xc2\x9b"
               "2J",
               1),
          file("rtl\xe2\x80\xae"
               "txt",
               2),
          file("raw\xff\xfe", 3), file("cut\xe6\x97", 4)},
         23,
         {"  <DIR>          caf\xc3\xa9\n"
          "               1 csi?2J\n"
          "               4 cut?\n"
          "               3 raw??\n"
          "               2 rtl?txt\n"
          "               4 File(s), 1 Dir(s)\n"}},
        {"a listing longer than a page is cut into full pages and a short last one",
         {file("a", 1), file("b", 2), file("c", 3), file("d", 4), file("e", 5)},
         2,
         {"               1 a\n               2 b\n", "               3 c\n               4 d\n",
          "               5 e\n               5 File(s), 0 Dir(s)\n"}},
        {"a listing of exactly one page has one page",
         {file("a", 1), file("b", 2)},
         3,
         {"               1 a\n               2 b\n               2 File(s), 0 Dir(s)\n"}},
        {"a page height of 0 is taken as one line a page",
         {folder("x")},
         0,
         {"  <DIR>          x\n", "               0 File(s), 1 Dir(s)\n"}},
    };
    for (const listing_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count line takes part in paging: five files make six lines, so three pages at height
        // 2, and one folder at height 0 makes two pages of one line.
        EXPECT_EQ(listing_pages(c.entries, c.page_height), c.pages);
    }
}

TEST(directory_listing, pages_joined_are_the_lines_whatever_the_height) {
    std::vector<directory_entry> entries;
    // Names run from f100 to f156, all of one length, so sorting leaves them in number order.
    for (int i = 0; i < 57; ++i) entries.push_back(file("f" + std::to_string(100 + i), i));
    const std::vector<std::string> lines = listing_lines(entries);
    // 57 entries and the count line.
    ASSERT_EQ(lines.size(), 58u);
    std::string whole;
    for (const std::string& line : lines) whole += line + "\n";
    // Heights lie on and around the edges: one line a page, one less than the total, the total
    // itself, one more, and far more.
    for (const std::size_t height : {1u, 7u, 29u, 57u, 58u, 59u, 1000u}) {
        SCOPED_TRACE(height);
        const std::vector<std::string> pages = paginate(lines, height);
        // Division rounded up: height 7 gives 64 / 7 = 9 pages, 57 gives 2, and 58 gives exactly
        // 1.
        EXPECT_EQ(pages.size(), (58 + height - 1) / height);
        std::string joined;
        for (const std::string& page : pages) joined += page;
        // Joining the pages must give back the lines with nothing lost, repeated or added at a
        // page break.
        EXPECT_EQ(joined, whole);
    }
}

}  // namespace
}  // namespace railway
