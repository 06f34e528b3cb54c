#include <gtest/gtest.h>

#include "store/passenger.hpp"
#include "store/train_state.hpp"

namespace railway {
namespace {

TEST(train_state_format, writes_header_then_entries) {
    EXPECT_EQ(format_train_state({}), "0 0 0 0 0\n");
    // The 2 that ends the header is not set here; it comes from the length of the list.
    train_state t{{1, 2, 3, 60}, {{"alice1", 1000000004}, {"bobby22", 1000000009}}};
    EXPECT_EQ(format_train_state(t), "1 2 3 60 2\nalice1 1000000004\nbobby22 1000000009\n");
    const auto back = parse_train_state(format_train_state(t));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->state, t);
    EXPECT_FALSE(back->damaged);
}

TEST(train_state_format, reads_any_white_space_between_fields) {
    const auto t = parse_train_state("0 1\t0 0\r\n1\r\nalice1   1000000004\r\n");
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->damaged);
    // ac2 reads the second counter, the 1 in the text.
    EXPECT_EQ(t->state.seats(compartment::ac2), 1);
    EXPECT_EQ(t->state.wt, (std::vector<waitlist>{{"alice1", 1000000004}}));
}

struct damaged_case {
    const char* name;
    std::string text;
    // When false, parsing must return nothing and the entries are not compared.
    bool readable;
    std::vector<waitlist> entries;
};

class damaged_train_file : public ::testing::TestWithParam<damaged_case> {};

TEST_P(damaged_train_file, is_bounded_and_flagged) {
    const damaged_case& c = GetParam();
    const auto t = parse_train_state(c.text);
    ASSERT_EQ(t.has_value(), c.readable);
    if (!t) return;
    EXPECT_TRUE(t->damaged);
    EXPECT_EQ(t->state.wt, c.entries);
}

// A counter outside 0 to 60 makes the text unreadable, while a wrong list keeps what can be read:
// of two entries, the one with a 300-character name is dropped and bobby22 is still read. The
// explicit length 4 keeps the bytes from the zero byte on.
INSTANTIATE_TEST_SUITE_P(
    files, damaged_train_file,
    ::testing::Values(
        damaged_case{"empty", "", false, {}},
        damaged_case{"negative_counter", "-1 0 0 0 0\n", false, {}},
        damaged_case{"counter_past_capacity", "61 0 0 0 0\n", false, {}},
        damaged_case{"huge_counter", "0 0 99999999999 0 0\n", false, {}},
        damaged_case{"binary", std::string("\x01\xff\x00\x7f", 4), false, {}},
        damaged_case{"negative_nw", "0 0 0 0 -3\n", true, {}},
        damaged_case{"fewer_entries_than_nw", "0 0 0 0 2\nalice1 7\n", true, {{"alice1", 7}}},
        damaged_case{"huge_nw", "0 0 0 0 2147483647\nalice1 7\n", true, {{"alice1", 7}}},
        damaged_case{"long_name",
                     "0 0 0 0 2\n" + std::string(300, 'a') + " 7\nbobby22 8\n",
                     true,
                     {{"bobby22", 8}}},
        damaged_case{"name_with_path", "0 0 0 0 1\n../../etc 7\n", true, {}},
        damaged_case{
            "more_entries_than_nw", "0 0 0 0 1\nalice1 7\nbobby22 8\n", true, {{"alice1", 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts beside the state they are compared with: what format_train_state gives of each of a
// few states, and near misses of one state's text.
struct format_case {
    train_state t;
    std::string text;
    bool formats = false;
};

std::vector<format_case> format_cases() {
    std::vector<format_case> cases;
    const train_state states[] = {
        {},
        {{60, 0, 7, 59}, {{"alice1", 1000000004}, {"abcdefghijklmnop", 0}}},
        {{0, 0, 0, 1}, {{"bobby22", -5}, {"carol333", pnr_exhausted}}},
    };
    for (const train_state& t : states) cases.push_back({t, format_train_state(t), true});
    const train_state t{{1, 2, 3, 60}, {{"alice1", 1000000004}, {"bobby22", 0}}};
    for (const std::string& other :
         {std::string("1 2 3 60 2\nalice1 1000000004\nbobby22 0"),      // no last line end
          std::string("1 2 3 60 2\nalice1 1000000004\nbobby22 0\n\n"),  // one more
          std::string("1 2 3 60 2\r\nalice1 1000000004\r\nbobby22 0\r\n"),
          std::string("1 2 3 60 2\nalice1 01000000004\nbobby22 0\n"),
          std::string("1 2 3 60 2\nalice1 +1000000004\nbobby22 0\n"),
          std::string("1 2 3 60 2\nalice1 1000000004\nbobby22 -0\n"),
          std::string("1 2 3 60 2\nalice1 1000000004\nbobby22 00\n"),
          std::string("1 2 3 60 2\nalice1  1000000004\nbobby22 0\n"),
          std::string("1 2 3 60 2\nalice 1000000004\nbobby22 0\n"),
          std::string("1 2 3 60 2\nalice12 1000000004\nbobby22 0\n"),
          std::string("1 2 3 60 2\nalice1 1000000005\nbobby22 0\n"),
          std::string("1 2 3 60 2\nalice1 11000000004\nbobby22 0\n"),
          std::string("1 2 3 59 2\nalice1 1000000004\nbobby22 0\n"),
          std::string("1 2 3 60 1\nalice1 1000000004\n"),
          std::string("1 2 3 60 2\nalice1 1000000004\n"),
          std::string("1 2 3 60 2\nalice1 10000000000000000000000000004\nbobby22 0\n"),
          // A line longer than any the format writes, cut anywhere.
          "1 2 3 60 2\n" + std::string(100, 'a') + " 1000000004\nbobby22 0\n",
          std::string("1 2 3\n60 2\nalice1 1000000004\nbobby22 0\n"), std::string()})
        cases.push_back({t, other, false});
    return cases;
}

TEST(train_state_format, formats_as_knows_the_bytes_format_gives) {
    ASSERT_EQ(format_train_state({{1, 2, 3, 60}, {{"alice1", 1000000004}, {"bobby22", 0}}}),
              "1 2 3 60 2\nalice1 1000000004\nbobby22 0\n");
    for (const format_case& c : format_cases())
        EXPECT_EQ(formats_as(c.text, c.t), c.formats) << c.text;
}

TEST(train_state_format, a_text_taken_in_pieces_of_any_size_is_matched_as_the_whole_text_is) {
    for (const format_case& c : format_cases()) {
        for (std::size_t size = 1; size <= c.text.size() + 1; ++size) {
            train_text_match match(c.t);
            bool taken = true;
            for (std::size_t at = 0; taken && at < c.text.size(); at += size)
                taken = match.take(std::string_view(c.text).substr(at, size));
            EXPECT_EQ(taken && match.whole(), c.formats) << c.text << " in pieces of " << size;
        }
    }
}

TEST(pnr_format, is_one_number_without_line_end) {
    EXPECT_EQ(format_pnr(1000000000), "1000000000");
    EXPECT_EQ(parse_pnr("1000000000"), 1000000000);
    EXPECT_EQ(parse_pnr("1000000007\r\n"), 1000000007);
    // The largest value is the counter with nothing left to issue; below the first PNR and
    // past the largest the counter is damaged, never wrapped.
    EXPECT_EQ(parse_pnr("9223372036854775807"), pnr_exhausted);
    // 999999999 is one below the first PNR. A line end may follow the number, a second number may
    // not.
    for (const char* bad : {"", "x", "-1", "12 13", "999999999", "-9223372036854775808",
                            "9223372036854775808", "99999999999999999999"})
        EXPECT_FALSE(parse_pnr(bad)) << bad;
}

}  // namespace
}  // namespace railway
