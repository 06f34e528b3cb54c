// Typed bytes through the key decoder and the line editor, as the terminal console runs them.
#include "shell/line_editor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/console.hpp"
#include "shell/key_decoder.hpp"

namespace railway {
namespace {

std::vector<int> decode(std::string_view bytes) {
    key_decoder decoder;
    std::vector<int> keys;
    for (const char c : bytes) {
        if (const auto key = decoder.feed(static_cast<unsigned char>(c))) keys.push_back(*key);
    }
    return keys;
}

struct typed_lines {
    std::vector<std::string> lines;
    std::string echo;
    // What was typed after the last Enter, still being edited.
    std::string unfinished;
};

typed_lines type(std::string_view bytes) {
    typed_lines result;
    line_editor editor;
    for (const int key : decode(bytes)) {
        const line_editor::step step = editor.feed(key);
        result.echo += step.echo;
        if (step.done) {
            result.lines.push_back(editor.line());
            editor = line_editor{};
        }
    }
    result.unfinished = editor.line();
    return result;
}

struct key_case {
    std::string_view name;
    std::string_view bytes;
    std::vector<int> keys;
};

TEST(key_decoder, turns_bytes_into_keys) {
    const std::vector<key_case> cases = {
        {"letters and digits are their codes", "a1Z", {'a', '1', 'Z'}},
        {"CR is Enter", "\r", {key_enter}},
        {"LF is Enter", "\n", {key_enter}},
        {"CR LF is one Enter", "\r\n", {key_enter}},
        {"LF CR is two", "\n\r", {key_enter, key_enter}},
        {"two LFs are two", "\n\n", {key_enter, key_enter}},
        {"CR CR LF is two", "\r\r\n", {key_enter, key_enter}},
        {"a key between CR and LF keeps both", "\rx\n", {key_enter, 'x', key_enter}},
        {"only the LF right after a CR is dropped", "\r\n\n", {key_enter, key_enter}},
        {"DEL is Backspace", "\x7f", {key_backspace}},
        {"BS is Backspace", "\b", {key_backspace}},
        {"NUL and high bytes are keys of their own",
         std::string_view("\0\xe0\xff", 3),
         {0, 224, 255}},
        {"an escape sequence is one key a byte", "\x1b[A", {27, '[', 'A'}},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes), c.keys);
    }
}

struct line_case {
    std::string_view name;
    std::string_view typed;
    std::vector<std::string> lines;
    std::string_view echo;
};

TEST(line_editor, edits_typed_lines) {
    const std::vector<line_case> cases = {
        {"plain text", "hello\n", {"hello"}, "hello\n"},
        {"CR ends the line", "hello\r", {"hello"}, "hello\n"},
        {"CR LF ends one line", "ab\r\ncd\r\n", {"ab", "cd"}, "ab\ncd\n"},
        {"an empty line", "\n", {""}, "\n"},
        {"LF LF is an empty line between", "ab\n\ncd\n", {"ab", "", "cd"}, "ab\n\ncd\n"},
        {"Backspace in the middle", "abx\bc\n", {"abc"}, "abx\b \bc\n"},
        {"DEL erases too",
         "abx\x7f"
         "c\n",
         {"abc"},
         "abx\b \bc\n"},
        {"Backspace on an empty line does nothing",
         "\b\x7f"
         "a\n",
         {"a"},
         "a\n"},
        {"erase everything, then more", "ab\b\b\bcd\n", {"cd"}, "ab\b \b\b \bcd\n"},
        {"a control byte is kept and shown as a caret pair", "a\tb\n", {"a\tb"}, "a^Ib\n"},
        {"erasing a caret pair rubs out both columns", "a\t\b\n", {"a"}, "a^I\b\b  \b\b\n"},
        {"escape shows as ^[, so a sequence cannot act on the terminal",
         "\x1b[A\n",
         {"\x1b[A"},
         "^[[A\n"},
        {"NUL shows as ^@", std::string_view("x\0y\n", 4), {std::string("x\0y", 3)}, "x^@y\n"},
        {"digits and blanks", " 12 \n", {" 12 "}, " 12 \n"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        const typed_lines result = type(c.typed);
        EXPECT_EQ(result.lines, c.lines);
        EXPECT_EQ(result.echo, c.echo);
        EXPECT_EQ(result.unfinished, "");
    }
}

TEST(line_editor, echoes_utf8_whole_and_takes_back_whole_characters) {
    const std::vector<line_case> cases = {
        {"an accented name echoes as typed",
         "jos\xc3\xa9"
         "12\n",
         {"jos\xc3\xa9"
          "12"},
         "jos\xc3\xa9"
         "12\n"},
        {"Backspace takes both bytes of a character",
         "caf\xc3\xa9\b\n",
         {"caf"},
         "caf\xc3\xa9\b \b\n"},
        {"two Backspaces take two characters, not two bytes",
         "a\xc3\xa9\b\b\n",
         {""},
         "a\xc3\xa9\b \b\b \b\n"},
        {"a wide character rubs out two columns",
         "\xe6\x97\xa5\b\n",
         {""},
         "\xe6\x97\xa5\b\b  \b\b\n"},
        {"a four-byte emoji is wide too",
         "\xf0\x9f\x98\x80\b\n",
         {""},
         "\xf0\x9f\x98\x80\b\b  \b\b\n"},
        {"Backspace in a character not yet whole takes its bytes",
         "a\xe6\x97\b"
         "b\n",
         {"ab"},
         "ab\n"},
        {"a byte that starts no character is a stand-in",
         "a\xff"
         "b\n",
         {"a\xff"
          "b"},
         "a\xef\xbf\xbd"
         "b\n"},
        {"the stand-in is rubbed out as one column", "a\xff\b\n", {"a"}, "a\xef\xbf\xbd\b \b\n"},
        {"a character cut short by another byte", "\xc3x\n", {"\xc3x"}, "\xef\xbf\xbdx\n"},
        {"a character cut short by Enter", "ab\xe6\x97\n", {"ab\xe6\x97"}, "ab\xef\xbf\xbd\n"},
        {"an overlong form is unreadable",
         "\xc0\xaf\n",
         {"\xc0\xaf"},
         "\xef\xbf\xbd\xef\xbf\xbd\n"},
        {"a surrogate is unreadable",
         "\xed\xa0\x80\n",
         {"\xed\xa0\x80"},
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\n"},
        {"a code point past U+10FFFF is unreadable",
         "\xf4\x90\x80\x80\n",
         {"\xf4\x90\x80\x80"},
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\n"},
        {"the last code point is a character",
         "\xf4\x8f\xbf\xbd\n",
         {"\xf4\x8f\xbf\xbd"},
         "\xf4\x8f\xbf\xbd\n"},
        {"a C1 control is shown as a stand-in", "\xc2\x85\n", {"\xc2\x85"}, "\xef\xbf\xbd\n"},
        {"a mark that reorders text is shown as a stand-in",
         "\xe2\x80\xae"
         "ab\n",
         {"\xe2\x80\xae"
          "ab"},
         "\xef\xbf\xbd"
         "ab\n"},
        {"erasing a combining mark draws its letter again without it",
         "e\xcc\x81\b\n",
         {"e"},
         "e\xcc\x81\b \be\n"},
        {"erasing a second mark keeps the first",
         "e\xcc\x81\xcc\x82\b\n",
         {"e\xcc\x81"},
         "e\xcc\x81\xcc\x82\b \be\xcc\x81\n"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        const typed_lines result = type(c.typed);
        EXPECT_EQ(result.lines, c.lines);
        EXPECT_EQ(result.echo, c.echo);
    }
}

TEST(line_editor, shows_a_character_only_when_its_last_byte_comes) {
    line_editor editor;
    const std::string_view bytes = "\xe6\x97\xa5";
    EXPECT_EQ(editor.feed(static_cast<unsigned char>(bytes[0])).echo, "");
    EXPECT_EQ(editor.feed(static_cast<unsigned char>(bytes[1])).echo, "");
    EXPECT_EQ(editor.feed(static_cast<unsigned char>(bytes[2])).echo, bytes);
    EXPECT_EQ(editor.line(), bytes);
}

TEST(line_editor, line_is_not_done_before_enter) {
    const typed_lines result = type("abc\bd");
    EXPECT_TRUE(result.lines.empty());
    EXPECT_EQ(result.unfinished, "abd");
    EXPECT_EQ(result.echo, "abc\b \bd");
}

TEST(line_editor, enter_ends_the_line_without_its_end) {
    line_editor editor;
    EXPECT_FALSE(editor.feed('7').done);
    const line_editor::step step = editor.feed(key_enter);
    EXPECT_TRUE(step.done);
    EXPECT_EQ(step.echo, "\n");
    EXPECT_EQ(editor.line(), "7");
}

TEST(line_editor, ignores_codes_that_are_not_bytes) {
    line_editor editor;
    for (const int key : {-1, 256, 1000}) {
        const line_editor::step step = editor.feed(key);
        EXPECT_FALSE(step.done);
        EXPECT_EQ(step.echo, "");
    }
    EXPECT_EQ(editor.line(), "");
}

}  // namespace
}  // namespace railway
