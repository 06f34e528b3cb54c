// Typed bytes through the key decoder and the line editor, as the terminal console runs them:
// what each line holds, the exact echo, and what the terminal shows after it.
#include "shell/line_editor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/key_decoder.hpp"
#include "shell/utf8.hpp"
#include "support/line_screen.hpp"

namespace railway {
namespace {

using testing::show_echo;

// The bytes as one burst of typing, then a pause.
std::vector<int> decode(std::string_view bytes) {
    key_decoder decoder;
    std::vector<int> keys;
    // Through unsigned char, since plain char may be signed: a byte such as 0xe9 would otherwise
    // reach the decoder as a negative number.
    for (const char c : bytes) decoder.feed(static_cast<unsigned char>(c));
    // Expiring stands for the pause. Without it a lone Escape or the first bytes of a UTF-8
    // character would stay held in the decoder, and the loop below would end without giving them
    // as keys.
    decoder.expire();
    while (const auto key = decoder.next()) keys.push_back(*key);
    return keys;
}

// The echo of the whole burst is one string, running on across Enters, while the lines are split
// at them.
struct typed_lines {
    std::vector<std::string> lines;
    std::string echo;
    // What was typed after the last Enter, still being edited.
    std::string unfinished;
};

// Runs the bytes through the decoder and then, key by key, through an editor. Each Enter closes
// one line, so "ab\r\ncd\r\n" gives the lines "ab" and "cd" with the single echo "ab\ncd\n".
typed_lines type(std::string_view bytes) {
    typed_lines result;
    line_editor editor;
    for (const int key : decode(bytes)) {
        const line_editor::step step = editor.feed(key);
        result.echo += step.echo;
        if (step.done) {
            // The line has to be taken before the editor is replaced. A new editor per line keeps
            // the text and cursor of one line out of the next.
            result.lines.push_back(editor.line());
            editor = line_editor{};
        }
    }
    // When the last key was Enter this reads a fresh editor, so the result is empty.
    result.unfinished = editor.line();
    return result;
}

// The keys are compared in full and in order, so a key too many fails a case just as a missing one
// does.
struct key_case {
    std::string_view name;
    std::string_view bytes;
    std::vector<int> keys;
};

TEST(key_decoder, turns_bytes_into_keys) {
    // Where a letter follows a byte given in hex, the literal is split, because a hex escape takes
    // in every hex digit after it: "\xe9" joined to "a" would be read as one escape. The NUL case
    // gives its length outright, since a string_view made from a plain literal stops at the first
    // NUL.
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
        {"NUL is a key", std::string_view("\0", 1), {0}},
        {"a UTF-8 character is one key, its code point",
         "\xc3\xa9\xf0\x9f\x9a\x86",
         {0xe9, 0x1f686}},
        {"a byte that makes no character is a key of its own",
         "\xe9"
         "a\xff",
         {unreadable_byte(0xe9), 'a', unreadable_byte(0xff)}},
        {"a character cut short is a key a byte",
         "\xe6\x97",
         {unreadable_byte(0xe6), unreadable_byte(0x97)}},
        {"an overlong form is unreadable",
         "\xc0\xaf",
         {unreadable_byte(0xc0), unreadable_byte(0xaf)}},
        {"a surrogate is unreadable",
         "\xed\xa0\x80",
         {unreadable_byte(0xed), unreadable_byte(0xa0), unreadable_byte(0x80)}},
        {"Escape alone is Escape", "\x1b", {key_escape}},
        {"two sequences in one burst are two keys", "\x1b[D\x1b[C", {key_left, key_right}},
        {"a sequence broken by a control is one key, then the control",
         "\x1b[1\r",
         {key_other, key_enter}},
        {"a sequence longer than any key is still one",
         "\x1b[1;2;3;4;5;6;7;8;9;10;11~",
         {key_other}},
        {"Alt with Escape is one key, the next Escape another",
         "\x1b\x1b\x1b",
         {key_other, key_escape}},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(c.bytes), c.keys);
    }
}

// Steps the decoder byte by byte, which decode() cannot show because it asks for keys only after
// the whole burst. A held byte must be reported by holding() and must not yet come out of next().
TEST(key_decoder, holds_the_start_of_a_key_until_it_is_whole_or_the_typing_pauses) {
    key_decoder decoder;
    // Escape and '[' are only the beginning of a sequence. After either one the decoder is still
    // waiting, and the 'D' that follows makes the three bytes one Left key.
    for (const unsigned char byte : {0x1b, 0x5b}) {
        decoder.feed(byte);
        EXPECT_TRUE(decoder.holding());
        EXPECT_EQ(decoder.next(), std::nullopt);
    }
    decoder.feed('D');
    EXPECT_FALSE(decoder.holding());
    EXPECT_EQ(decoder.next(), key_left);
    // 0xe6 opens a three-byte UTF-8 character. With no more bytes before the pause, expire() lets
    // it go as a single unreadable byte, and nothing is left after it.
    decoder.feed(0xe6);
    EXPECT_TRUE(decoder.holding());
    decoder.expire();
    EXPECT_FALSE(decoder.holding());
    EXPECT_EQ(decoder.next(), unreadable_byte(0xe6));
    EXPECT_EQ(decoder.next(), std::nullopt);
}

// The echo is compared byte for byte, so a case fixes how the screen is redrawn and not just how
// it ends up looking.
struct line_case {
    std::string_view name;
    std::string_view typed;
    std::vector<std::string> lines;
    std::string_view echo;
};

// Each case must leave nothing being edited: its typing ends with Enter, or with a key that clears
// the line, as the Escape case does with no finished line at all.
void check_lines(const std::vector<line_case>& cases) {
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.name);
        const typed_lines result = type(c.typed);
        EXPECT_EQ(result.lines, c.lines);
        EXPECT_EQ(result.echo, c.echo);
        EXPECT_EQ(result.unfinished, "");
    }
}

// The echo moves left with \b and moves right by printing characters again. In "ab", Left, "x",
// Enter, Left gives \b, the insertion prints "xb" and one \b to return behind the x, and Enter
// prints the "b" still ahead of the cursor before the newline. Backspace in "abc" after one Left
// gives \b, two blanks over "bc", \b\b back, then "c" and \b, which leaves the cursor on the c.
TEST(line_editor, echoes_typed_lines) {
    check_lines({
        {"plain text", "hello\n", {"hello"}, "hello\n"},
        {"CR ends the line", "hello\r", {"hello"}, "hello\n"},
        {"CR LF ends one line", "ab\r\ncd\r\n", {"ab", "cd"}, "ab\ncd\n"},
        {"an empty line", "\n", {""}, "\n"},
        {"LF LF is an empty line between", "ab\n\ncd\n", {"ab", "", "cd"}, "ab\n\ncd\n"},
        {"Backspace at the end", "abx\bc\n", {"abc"}, "abx\b \bc\n"},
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
        {"NUL shows as ^@", std::string_view("x\0y\n", 4), {std::string("x\0y", 3)}, "x^@y\n"},
        {"digits and blanks", " 12 \n", {" 12 "}, " 12 \n"},
        {"keys that type nothing add nothing",
         "a\x1b[A\x1b[5~\x1bOP\x1b[15~\x1bxb\n",
         {"ab"},
         "ab\n"},
        {"Left, then a letter goes before the last one", "ab\x1b[Dx\n", {"axb"}, "ab\bxb\bb\n"},
        {"Enter in the middle gives the whole line", "abc\x1b[D\x1b[D\n", {"abc"}, "abc\b\bbc\n"},
        {"Right moves over the character", "ab\x1b[D\x1b[D\x1b[Cx\n", {"axb"}, "ab\b\baxb\bb\n"},
        {"Home and End", "bc\x1b[Ha\x1b[Fd\n", {"abcd"}, "bc\b\babc\b\bbcd\n"},
        {"Delete takes the character under the cursor",
         "abc\x1b[D\x1b[D\x1b[3~\n",
         {"ac"},
         "abc\b\b  \b\bc\bc\n"},
        {"Delete at the end does nothing", "ab\x1b[3~\n", {"ab"}, "ab\n"},
        {"Backspace in the middle", "abc\x1b[D\b\n", {"ac"}, "abc\b\b  \b\bc\bc\n"},
        {"Left at the start and Right at the end do nothing",
         "a\x1b[D\x1b[D\x1b[C\x1b[C\n",
         {"a"},
         "a\ba\n"},
        {"Escape clears the line", "abc\x1b", {}, "abc\b\b\b   \b\b\b"},
        {"Ctrl-U clears the line, cursor anywhere",
         "abc\x1b[D\x15x\n",
         {"x"},
         "abc\b\b\b   \b\b\bx\n"},
    });
}

// Erasing goes by characters and their columns, not bytes: a two-column character is rubbed out
// with \b\b, two blanks and \b\b. A combining mark has no column of its own, so taking it back
// blanks the letter's column and prints the letter again with the marks that remain. Bytes that
// cannot be shown echo as U+FFFD, which is EF BF BD, yet the line keeps the bytes as typed: "a",
// FF, "b" is stored unchanged.
TEST(line_editor, echoes_utf8_whole_and_takes_back_whole_characters) {
    check_lines({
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
        {"so is the train that the desk's own table missed",
         "ab\xf0\x9f\x9a\x86\b\n",
         {"ab"},
         "ab\xf0\x9f\x9a\x86\b\b  \b\b\n"},
        {"a byte that starts no character is a stand-in",
         "a\xff"
         "b\n",
         {"a\xff"
          "b"},
         "a\xef\xbf\xbd"
         "b\n"},
        {"the stand-in is rubbed out as one column", "a\xff\b\n", {"a"}, "a\xef\xbf\xbd\b \b\n"},
        {"a character cut short by another byte", "\xc3x\n", {"\xc3x"}, "\xef\xbf\xbdx\n"},
        {"a character cut short by Enter",
         "ab\xe6\x97\n",
         {"ab\xe6\x97"},
         "ab\xef\xbf\xbd\xef\xbf\xbd\n"},
        {"a code point past U+10FFFF is unreadable",
         "\xf4\x90\x80\x80\n",
         {"\xf4\x90\x80\x80"},
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\n"},
        {"a code point the C library does not know is a stand-in",
         "\xf0\x9f\xbf\xbf\n",
         {"\xf0\x9f\xbf\xbf"},
         "\xef\xbf\xbd\n"},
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
        {"Left passes a wide character in one step",
         "a\xe6\x97\xa5\x1b[Dx\n",
         {"ax\xe6\x97\xa5"},
         "a\xe6\x97\xa5\b\bx\xe6\x97\xa5\b\b\xe6\x97\xa5\n"},
        {"Left passes a letter with its mark; Delete takes both",
         "e\xcc\x81z\x1b[D\x1b[D\x1b[3~\n",
         {"z"},
         "e\xcc\x81z\b\b  \b\bz\bz\n"},
    });
}

// What the terminal shows of a line typed straight through.
std::string shown_plainly(std::string_view line) {
    // The line goes through a decoder and an editor of its own, so tabs and unreadable bytes take
    // the same shown form as in the edited echo. No Enter is fed, which keeps the text to the line
    // alone.
    line_editor editor;
    std::string echo;
    for (const int key : decode(line)) echo += editor.feed(key).echo;
    return show_echo(echo).text;
}

// However a line is edited, after every key the terminal shows the line that would be given,
// and the cursor stands where the next character goes.
TEST(line_editor, the_line_given_is_the_line_shown) {
    // Each typing mixes moves, insertions and erasures over one kind of text: plain, wide,
    // combining, caret pairs, emoji. The first goes from "abcdef" to "abcXYdef", then Delete and
    // Backspace leave "abcXef", and Z, Home, '<', End, '>' make "<abcXZef>".
    const std::string_view typings[] = {
        "abcdef\x1b[D\x1b[D\x1b[DXY\x1b[3~\bZ\x1b[H<\x1b[F>",
        "\xe6\x97\xa5\xe6\x9c\xac\x1b[D\x1b[Dab\x1b[C\b\x1b[3~q",
        "e\xcc\x81\xcc\x82x\x1b[D\x1b[Dy\x1b[C\x1b[Cz\b\b",
        "a\tb\x1b[D\x1b[D\x1b[3~c\x1b[F\b\bd",
        "\xf0\x9f\x9a\x86x\xe2\x9c\x85\x1b[H\x1b[3~\x1b[C\x1b[3~\x15ok",
    };
    for (const std::string_view typed : typings) {
        SCOPED_TRACE(typed);
        line_editor editor;
        std::string echo;
        for (const int key : decode(typed)) {
            echo += editor.feed(key).echo;
            EXPECT_EQ(show_echo(echo).text, shown_plainly(editor.line()));
            // The '#' is typed into a copy, so it shows where the cursor is without becoming part
            // of the line that the following keys edit.
            line_editor probe = editor;
            const std::string probed = echo + probe.feed('#').echo;
            EXPECT_EQ(show_echo(probed).text, shown_plainly(probe.line()));
            // Right text alone could hide a cursor left in the wrong place after a redraw. '#' is
            // one column wide, so the cursor must end exactly one further on than before it.
            EXPECT_EQ(show_echo(probed).cursor, show_echo(echo).cursor + 1);
        }
    }
}

TEST(utf8, columns_are_those_the_c_library_gives) {
    const std::pair<char32_t, int> widths[] = {
        {U'a', 1},   {0x00e9, 1}, {0x0301, 0},  {0x200b, 0}, {0x65e5, 2},   {0x1f686, 2},
        {0x2705, 2}, {0x231a, 2}, {0x1f600, 2}, {0xff21, 2}, {0x1ffff, -1},
    };
    for (const auto& [code, columns] : widths) {
        // The cast makes the trace a plain number; C++20 deletes the output of char32_t to a
        // narrow stream.
        SCOPED_TRACE(static_cast<unsigned>(code));
        EXPECT_EQ(utf8::columns(code), columns);
    }
}

// The newline belongs to the echo alone. The line can still be read after the step that reports
// done, which type() relies on.
TEST(line_editor, enter_ends_the_line_without_its_end) {
    line_editor editor;
    EXPECT_FALSE(editor.feed('7').done);
    const line_editor::step step = editor.feed(key_enter);
    EXPECT_TRUE(step.done);
    EXPECT_EQ(step.echo, "\n");
    EXPECT_EQ(editor.line(), "7");
}

TEST(line_editor, line_is_not_done_before_enter) {
    const typed_lines result = type("abc\bd");
    EXPECT_TRUE(result.lines.empty());
    EXPECT_EQ(result.unfinished, "abd");
    EXPECT_EQ(result.echo, "abc\b \bd");
}

TEST(line_editor, ignores_codes_that_are_no_key) {
    line_editor editor;
    // Numbers outside the key codes must change nothing: no echo, no end of line, and no character
    // in the line.
    for (const int key : {-1, key_other + 1, 0x7fffffff}) {
        const line_editor::step step = editor.feed(key);
        EXPECT_FALSE(step.done);
        EXPECT_EQ(step.echo, "");
    }
    EXPECT_EQ(editor.line(), "");
}

}  // namespace
}  // namespace railway
