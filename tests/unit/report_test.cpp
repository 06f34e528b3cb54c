// The report's two forms, from a state made by hand: the figures of every class, the seat map
// and the waiting list in order, 80 columns at most, and JSON that reads back to the same.
#include "cli/report.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "support/json_reader.hpp"

namespace railway::testing {
namespace {

// The id is the train's place in the railway's table, counted from 0, and not its number: 12680 is
// the fourth train.
constexpr train_id t12680{3};

// 12680: seats 1, 2 and 5 of 1st AC taken, 1st NON AC full with dora44 and then erin555
// waiting for it; 12696 full in 2nd NON AC with one waiting.
railway_snapshot sample() {
    // Only three trains' worth of figures matter to the tests: 12680, 12696 and, for an empty one,
    // 12674. The waiting lists are indexed by the same place as train_id, so 3 and 11 match the
    // seats held above them, and they are filled in the order the report must keep.
    railway_snapshot s;
    for (const int seat : {1, 2, 5}) s.held.hold(t12680, compartment::ac1, seat);
    for (int seat = 1; seat <= compartment_seats; ++seat) {
        s.held.hold(t12680, compartment::nonac1, seat);
        s.held.hold(train_id{11}, compartment::nonac2, seat);
    }
    s.waiting[3] = {{"dora44", 1000000070, compartment::nonac1},
                    {"erin555", 1000000075, compartment::nonac1}};
    s.waiting[11] = {{"fred6666", 1000000080, compartment::nonac2}};
    return s;
}

// Blank lines are kept as empty strings, so the fixed positions used by the tests count them too.
// A missing break after the last line would not show here.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void expect_fits_80_columns(const std::string& text) {
    for (const std::string& line : lines_of(text)) EXPECT_LE(line.size(), 80u) << line;
    // Checked on the whole text, since splitting it into lines hides whether the last one was
    // ended.
    EXPECT_TRUE(text.ends_with('\n'));
}

TEST(report, the_table_counts_each_class_of_every_train) {
    const std::string text = load_table_text(sample(), "./railway dbs");
    const auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 3u + 12u + 2u) << text;
    EXPECT_EQ(lines[0], "Seats in \"./railway dbs\", 60 to a class: taken, free and waiting.");
    EXPECT_EQ(lines[2], "        1st AC            2nd AC            1st NON AC        2nd NON AC");
    EXPECT_EQ(lines[3],
              "Train   taken free  wait  taken free  wait  taken free  wait  taken free  wait");
    EXPECT_EQ(lines[4],
              "12674       0   60     0      0   60     0      0   60     0      0   60     0");
    EXPECT_EQ(lines[7],
              "12680       3   57     0      0   60     0     60    0     2      0   60     0");
    EXPECT_EQ(lines[15],
              "12696       0   60     0      0   60     0      0   60     0     60    0     1");
    // Twelve trains of 60 seats make 720 to a class, so 3 taken leaves 717 and 60 taken leaves
    // 660.
    EXPECT_EQ(lines[16],
              "All         3  717     0      0  720     0     60  660     2     60  660     1");
    expect_fits_80_columns(text);
}

TEST(report, a_train_shows_each_seat_map_and_its_waiting_list_in_order) {
    const std::string text = train_map_text(sample(), t12680, "./railway dbs");
    const auto lines = lines_of(text);
    ASSERT_GE(lines.size(), 40u) << text;
    EXPECT_EQ(lines[0], "Train 12680 Kabankalan Express via Talisay in \"./railway dbs\".");
    EXPECT_EQ(lines[3], "1st AC: 3 taken, 57 free, 0 waiting");
    EXPECT_EQ(lines[4], "         1  2  3  4  5  6  7  8  9 10");
    EXPECT_EQ(lines[5], "   1-10  X  X  .  .  X  .  .  .  .  .");
    EXPECT_EQ(lines[6], "  11-20  .  .  .  .  .  .  .  .  .  .");
    EXPECT_EQ(lines[10], "  51-60  .  .  .  .  .  .  .  .  .  .");
    EXPECT_EQ(lines[21], "1st NON AC: 60 taken, 0 free, 2 waiting");
    // The first seven characters are the seat range, such as "   1-10", and differ from row to
    // row; the rest must be ten taken seats.
    for (int row = 23; row <= 28; ++row)
        EXPECT_EQ(lines[row].substr(7), "  X  X  X  X  X  X  X  X  X  X") << row;
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "Waiting list, longest waiting first (2):",
                        "  PNR          User              Class",
                        "  1000000070   dora44            1st NON AC",
                        "  1000000075   erin555           1st NON AC",
                    }));
    expect_fits_80_columns(text);
    // Nobody waits for the first train, so a sentence stands in place of an empty list.
    EXPECT_EQ(lines_of(train_map_text(sample(), train_id{0}, "x")).back(),
              "Nobody waits for a seat on this train.");
}

TEST(report, long_waiting_lists_still_fit_80_columns) {
    // Puts 24999 passengers in line for every class of the first train, which makes five-digit
    // figures in all four columns at once. The totals go higher still: the third class adds the
    // two from sample() and reaches 25001.
    railway_snapshot s = sample();
    for (int k = 0; k < 24999; ++k)
        for (const compartment c : all_compartments)
            s.waiting[0].push_back({"zed9999", 2000000000 + k, c});
    const std::string text = load_table_text(s, "./railway dbs");
    expect_fits_80_columns(text);
    EXPECT_NE(text.find("\n12674       0   60 24999      0   60 24999"), std::string::npos) << text;
}

TEST(report, a_long_store_name_is_broken_at_blanks) {
    // The label is 112 characters long and cannot fit on one line, but none of its words is longer
    // than 80, so breaking at blanks is enough.
    const std::string where = "the database railway_" + std::string(40, 'x') + " on host /tmp/" +
                              std::string(30, 'y') + "/socket";
    for (const std::string& text :
         {load_table_text(sample(), where), train_map_text(sample(), t12680, where)}) {
        expect_fits_80_columns(text);
        std::string joined = text;
        // Turning each break back into a blank must give the label again. That holds only if a
        // break took the place of exactly one blank, with no indent added and no word split.
        std::replace(joined.begin(), joined.end(), '\n', ' ');
        EXPECT_NE(joined.find("\"" + where + "\""), std::string::npos) << text;
    }
}

TEST(report, the_json_table_reads_back_to_the_same_figures) {
    const railway_snapshot s = sample();
    // The label holds quotes, a backslash and a line break, which JSON must escape.
    const std::string text = load_table_json(s, "the database \"rail\\way\"\n");
    // The one raw break is the one that ends the output; the label's own must appear as an escape,
    // or a script reading by lines would get half a document.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one line for scripts";
    const json_value doc = parse_json(text);
    EXPECT_EQ(doc["store"].text(), "the database \"rail\\way\"\n");
    EXPECT_EQ(doc["seats_per_class"].integer(), 60);
    ASSERT_EQ(doc["trains"].size(), 12u);
    for (int i = 0; i < train_count; ++i) {
        const json_value& t = doc["trains"][i];
        EXPECT_EQ(t["train"].integer(), trains[i].train_no);
        EXPECT_EQ(t["name"].text(), trains[i].name);
        ASSERT_EQ(t["classes"].size(), 4u);
        for (const compartment c : all_compartments) {
            // Classes are placed by slot, from 0, while their "class" field holds the code: 1st
            // NON AC is at 2 and has code 3.
            const json_value& k = t["classes"][slot_of(c)];
            const class_load l = load_of(s, train_id{i}, c);
            EXPECT_EQ(k["class"].integer(), code_of(c));
            EXPECT_EQ(k["name"].text(), compartment_name(c));
            EXPECT_EQ(k["taken"].integer(), l.taken);
            EXPECT_EQ(k["free"].integer(), l.free);
            EXPECT_EQ(k["waiting"].integer(), l.waiting);
        }
    }
    // The loop compares with load_of, so a mistake there could pass unseen; this figure comes
    // straight from the two names in sample().
    EXPECT_EQ(doc["trains"][3]["classes"][2]["waiting"].integer(), 2);
}

TEST(report, the_json_train_holds_its_seats_and_waiting_list) {
    const json_value doc = parse_json(train_map_json(sample(), t12680, "./railway dbs"));
    EXPECT_EQ(doc["train"].integer(), 12680);
    const json_value& first_ac = doc["classes"][0];
    ASSERT_EQ(first_ac["taken_seats"].size(), 3u);
    EXPECT_EQ(first_ac["taken_seats"][0].integer(), 1);
    EXPECT_EQ(first_ac["taken_seats"][1].integer(), 2);
    EXPECT_EQ(first_ac["taken_seats"][2].integer(), 5);
    EXPECT_EQ(doc["classes"][2]["taken_seats"].size(), 60u);
    EXPECT_EQ(doc["classes"][1]["taken_seats"].size(), 0u);
    const json_value& list = doc["waiting_list"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["pnr"].integer(), 1000000070);
    EXPECT_EQ(list[0]["user"].text(), "dora44");
    EXPECT_EQ(list[0]["class"].integer(), 3);
    EXPECT_EQ(list[1]["user"].text(), "erin555");
}

TEST(report, a_store_label_that_is_not_utf8_still_gives_json) {
    // The byte ff can occur nowhere in UTF-8, so it is read back as U+FFFD, the three bytes ef bf
    // bd. The byte 01 is valid UTF-8 and comes through unchanged.
    const json_value doc = parse_json(load_table_json(sample(), "host \xff\x01"));
    EXPECT_EQ(doc["store"].text(), "host \xef\xbf\xbd\x01");
}

// The tests above trust this reader to reject bad output, so it has to be strict itself: a
// trailing comma, a leading zero, a raw line break in a string, half a surrogate pair or text
// after the value must each throw.
TEST(json_reader, refuses_what_is_not_json) {
    for (const char* text : {"", "{", "{\"a\":1,}", "[1 2]", "\"a\nb\"", "01", "1.", "-", "tru",
                             "{\"a\" 1}", "[1]x", "\"\\x\"", "\"\\ud800\"", "{1:2}"})
        EXPECT_THROW((void)parse_json(text), std::runtime_error) << text;
    const json_value v = parse_json(" {\"a\": [true, null, -1.5e3, \"\\u00e9\\ud83d\\ude00\"]} ");
    EXPECT_TRUE(v["a"][0].boolean());
    EXPECT_TRUE(v["a"][1].is_null());
    // The value of -1.5e3 is -1500, yet integer() refuses a number written this way.
    EXPECT_THROW((void)v["a"][2].integer(), std::runtime_error) << "not a whole number";
    // The two escapes d83d and de00 are one surrogate pair and must join into a single character
    // of four bytes.
    EXPECT_EQ(v["a"][3].text(), "\xc3\xa9\xf0\x9f\x98\x80");
    // The largest signed 64-bit number would be rounded on a way through a double, so this shows
    // that whole numbers are kept exactly.
    EXPECT_EQ(parse_json("9223372036854775807").integer(), 9223372036854775807LL);
}

}  // namespace
}  // namespace railway::testing
