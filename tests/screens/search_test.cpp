/*
 * Checks the train search at two levels: the lookup of trains between two stations, called
 * directly, and the screens around it, driven by scripted keys and compared with their exact text.
 * A script answers the prompts in order, with numbers ended by a newline and menu answers given as
 * single keys. Typed station and train numbers count from 1, while the returned choice holds
 * indexes from 0, so 4 and 30 become stations 3 and 29. A search left without a booking returns an
 * empty result.
 */
#include "reservations/search.hpp"

#include <gtest/gtest.h>

#include "catalogue/catalogue.hpp"
#include "support/scripted_console.hpp"

namespace railway {
namespace {

using testing::scripted_console;

// The results are indexes into the train table, not train numbers: index 5 is train 12684.
// Swapping the stations gives a different set, because a train must call at the origin before the
// destination.
TEST(search_trains, lists_direct_trains_in_running_direction_only) {
    EXPECT_EQ(search_trains(3, 29), (std::vector<int>{5, 7, 10}));  // 12684, 12688, 12694
    EXPECT_EQ(search_trains(29, 3), (std::vector<int>{1, 4, 11}));  // 12676, 12682, 12696
    EXPECT_TRUE(search_trains(3, 3).empty());
    EXPECT_TRUE(search_trains(0, 1).empty()) << "no train calls at Himamaylan after Kabankalan";
}

// The screens of a search by stations up to the found list, for typed origin and destination.
const std::string origin_screen =
    "[clear]\n\t\t\t NEW BOOKING\t\n\n\t\t NOTE : Choose Where you wish to travel from.\n";
const std::string dest_screen =
    "[clear]\n\t\t\t NEW BOOKING\t   \n\n\t\t NOTE : Choose Destination.\n";
const std::string choice_prompt = "\n\t\t CHOICE : ";

TEST(search_by_stations, found_list_choose_and_confirm) {
    // Key 2 takes the second entry of the found list 5, 7, 10, which is train index 7, and y
    // confirms it.
    scripted_console con("4\n30\n2y");
    const auto c = search(con, search_mode::by_stations);
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, (choice{station_id{3}, station_id{29}, train_id{7}}))
        << "the typed stations, not the train's own ends";
    const std::string& out = con.output();
    const std::string found =
        "[clear]\n\t\t\t NEW BOOKING\t   \n"
        "\n\t\t 1. Dumaguete Express via Mabinay\n\t\t     Train No : 12684\n\t\t     From : "
        "Hinigaran\n\t\t     To   : Dumaguete City"
        "\n\t\t 2. Dumanggas - Oton Express\n\t\t     Train No : 12688\n\t\t     From : "
        "Hinigaran\n\t\t     To   : Binalbagan\t"
        "\n\t\t 3. Binalbagan - Cadiz Express\n\t\t     Train No : 12694\n\t\t     From : Cadiz "
        "City\n\t\t     To   : Silay City"
        "\n\n\t\t NOTE : CHOOSE WHICH TRAIN TO BOOK. ANY OTHER KEY TO EXIT.";
    EXPECT_NE(out.find(found), std::string::npos) << out;
    // The route runs on past the typed Zaraga to Binalbagan, as the whole run of the train is
    // shown.
    const std::string confirm =
        "[clear]\n\t\t\tCONFIRM BOOKING\t   "
        "\n\n\t\tROUTE:\n\t\t------\n\t\tSTATIONS\t\tTIME\n\t\t-------"
        "-\t\t----\n\t\tHinigaran\t\t14:30\n\t\tZaraga\t\t15:50\n\t\tSagay "
        "City\t\t\t16:30\n\t\tVictorias "
        "City\t\t\t17:30\n\t\tPulupandan\t\t19:0\n\t\tKawayan\t\t19:50\n\t\tSan "
        "Miguel\t\t\t20:40\n\t\tLeon\t"
        "\t21:40\n\t\tBinalbagan\t\t\t22:20\n\n\t\t NOTE : PRESS Y TO CONFIRM BOOKING. ANY OTHER "
        "TO EXIT.";
    EXPECT_TRUE(out.ends_with(confirm)) << out;
    EXPECT_TRUE(out.starts_with(origin_screen));
    EXPECT_TRUE(con.script_done());
}

struct station_input_case {
    const char* name;
    std::string typed;
    int warnings;
};

TEST(search_by_stations, bad_numbers_warn_and_ask_again_keeping_the_origin) {
    // A warning belongs to a whole line: 4abc is refused rather than read as 4, and 1 2 gives one
    // warning. Station numbers end at 34, and blank lines are passed over without a warning.
    const station_input_case table[] = {
        {"zero", "0\n", 1},           {"past_the_end", "35\n", 1},
        {"letters", "x\n", 1},        {"text_after", "4abc\n", 1},
        {"huge", "99999999999\n", 1}, {"blank_lines_wait", "\n  \n", 0},
        {"two_bad", "-1\n1 2\n", 2},
    };
    for (const auto& [name, typed, warnings] : table) {
        // The bad input at the destination prompt; the origin 4 must survive it.
        scripted_console con("4\n" + typed + "30\n1y");
        const auto c = search(con, search_mode::by_stations);
        ASSERT_TRUE(c) << name;
        EXPECT_EQ(*c, (choice{station_id{3}, station_id{29}, train_id{5}})) << name;
        const std::string warning = "\n\t\t WARNING : INVALID OPTION. RETRY.[pause]";
        std::size_t n = 0;
        // Moving on by one character after each match finds each warning once. Right behind it
        // must stand the destination screen, as going back to the origin would lose the 4.
        for (std::size_t at = 0; (at = con.output().find(warning, at)) != std::string::npos; ++at) {
            EXPECT_EQ(con.output().find(dest_screen, at), at + warning.size()) << name;
            ++n;
        }
        EXPECT_EQ(n, static_cast<std::size_t>(warnings)) << name;
    }
}

TEST(search_by_stations, leaving_without_a_train) {
    // Three trains are found from 4 to 30, so key 4 is the first one past the list. From 4 to 4
    // there are none, and q turns down the offer of the full train list.
    const std::pair<const char*, std::string> table[] = {
        {"declined_confirmation", "4\n30\n1n"},
        {"key_past_the_list", "4\n30\n4"},
        {"zero_key", "4\n30\n0"},
        {"enter_on_the_list", "4\n30\n\r"},
        {"no_trains_declined", "4\n4\nq"},
    };
    for (const auto& [name, script] : table) {
        scripted_console con(script);
        EXPECT_FALSE(search(con, search_mode::by_stations)) << name;
        EXPECT_TRUE(con.script_done()) << name;
    }
    scripted_console con("4\n30\n4");
    (void)search(con, search_mode::by_stations);
    EXPECT_TRUE(
        con.output().ends_with("\n\t\t\t WARNING : INVALID INPUT. RETURNING TO MENU[pause]"));
}

TEST(search_by_stations, no_trains_falls_back_to_the_train_list) {
    // Y opens the full list, 12 picks index 11 there and 0 books it without the route view.
    scripted_console con("4\n4\nY12\n0");
    const auto c = search(con, search_mode::by_stations);
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, (choice{station_id{14}, station_id{3}, train_id{11}})) << "the train's own ends";
    EXPECT_NE(con.output().find("[clear]\n\t\t\t NEW BOOKING\t   \n\t\t NOTE : NO DIRECT TRAINS "
                                "FOUND\n\t\t NOTE : PRESS Y TO VIEW TRAINS. ANY OTHER TO EXIT "),
              std::string::npos);
}

TEST(search_by_trains, list_route_view_and_books_the_whole_run) {
    // The two prompts use the digits differently: after a train number 0 books and 1 shows the
    // route, while on the route view 1 books and 0 goes back.
    scripted_console con("1\n0");
    const auto c = search(con, search_mode::by_trains);
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, (choice{station_id{2}, station_id{9}, train_id{0}}));
    const std::string& out = con.output();
    EXPECT_TRUE(
        out.starts_with("[clear]\n\t\t\t NEW BOOKING\t   \n\n\t\t1. Kabankalan One Stop "
                        "Express\n\t\t     Train No : 12674\n\t\t     From : Binalbagan\t\n\t\t "
                        "    To   : Silay City\n\n\t\t2. Iloilo Express"));
    EXPECT_TRUE(
        out.ends_with("\n\t\t12. Don Salvador Express\n\t\t     Train No : 12696\n\t\t     "
                      "From : Dumaguete City\n\t\t     To   : Hinigaran\n\n\n\t\t CHOOSE TRAIN : "
                      "\n\t\t NOTE : PRESS 1 TO VIEW ROUTE. 0 TO BOOK."));

    // Bad numbers redraw at once without a pause; the route view goes back with '0'.
    scripted_console again(
        "0\n13\nx\n5 5\n3\n7"
        "4\n1"
        "0"
        "11\n0");
    // The first four lines are refused at the train prompt, then 7 is refused after train 3. Train
    // 4 is opened with 1 and closed with 0 before 11 is booked with 0.
    const auto c2 = search(again, search_mode::by_trains);
    ASSERT_TRUE(c2);
    EXPECT_EQ(*c2, (choice{station_id{16}, station_id{9}, train_id{10}})) << "train 11 of the list";
    const std::string& o = again.output();
    EXPECT_EQ(o.find("[pause]"), std::string::npos);
    std::size_t notes = 0;
    for (std::size_t at = 0;
         (at = o.find("\n\t\t NOTE : INVALID INPUT. RETRY.[clear]", at)) != std::string::npos; ++at)
        ++notes;
    EXPECT_EQ(notes, 5u) << "0, 13, x, '5 5' and the key 7";
    EXPECT_NE(o.find("[clear]\n\t\t\tVIEW ROUTE\t   \n\n\t\tSTATIONS\t\tTIME\n\t\t--------\t\t----"
                     "\n\t\tSilay City\t\t6:30"),
              std::string::npos);
    EXPECT_NE(o.find("\n\n\t\t NOTE : PRESS 1 TO BOOK. 0 TO GO BACK. ANY OTHER TO EXIT. [clear]"),
              std::string::npos);

    // A key other than 0 or 1 on the route view leaves the whole search, not just the view.
    scripted_console leave("4\n1x");
    EXPECT_FALSE(search(leave, search_mode::by_trains));
    EXPECT_TRUE(leave.script_done());
}

}  // namespace
}  // namespace railway
