/*
 * Checks the static timetable tables against a second, hand-written summary, then checks the
 * screens printed from them. The table tests read trains, train_index and station_name directly
 * and cover index round trips, stop ranges and misses. The display tests give a fresh
 * scripted_console to a display function and compare the captured output with literal text. Both
 * halves use expected_trains, so a timetable change has to be made there as well, and usually in
 * the literal screens too.
 */
#include "catalogue/catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "catalogue/display.hpp"
#include "support/scripted_console.hpp"

namespace railway {
namespace {

using testing::scripted_console;

// Independent summary of one timetable row: how many stops it has, the station indexes of its two
// ends, and whether its clock times pass midnight.
struct expected_train {
    int stops;
    int from;
    int to;
    bool past_midnight;
};

// Row order is train index order, because the tests use the same index here and in trains. The
// stops column adds up to 114, the total checked separately below.
constexpr std::array<expected_train, train_count> expected_trains = {{
    {11, 2, 9, true},
    {9, 2, 3, false},
    {8, 16, 14, false},
    {13, 9, 2, true},
    {8, 9, 16, false},
    {7, 3, 14, false},
    {11, 9, 2, false},
    {9, 3, 2, false},
    {8, 14, 16, true},
    {14, 2, 9, true},
    {9, 16, 9, true},
    {7, 14, 3, true},
}};

// Turns a stop's time into one comparable number from 0 to 1439: 17:15 gives 1035 and 1:00 gives
// 60.
int minutes_of_day(const route& stop) {
    return stop.hour * 60 + stop.minute;
}

TEST(catalogue, every_train_matches_its_timetable_shape) {
    std::size_t total_stops = 0;
    for (int i = 0; i < train_count; ++i) {
        SCOPED_TRACE("train index " + std::to_string(i));
        const train& t = trains[static_cast<std::size_t>(i)];
        const expected_train& want = expected_trains[static_cast<std::size_t>(i)];

        // Train numbers rise by two from 12674, so index 3 is 12680 and index 11 is 12696. The
        // next check takes the number back to the index through train_index.
        EXPECT_EQ(t.train_no, 12674 + 2 * i);
        EXPECT_EQ(train_index(t.train_no), train_id{i});
        EXPECT_EQ(t.frto[0], want.from);
        EXPECT_EQ(t.frto[1], want.to);
        // Fatal on purpose: front() and back() just below are undefined on an empty route, and a
        // wrong count would make the later checks noise.
        ASSERT_EQ(t.rt.size(), static_cast<std::size_t>(want.stops));
        EXPECT_EQ(t.rt.front().data, t.frto[0]);
        EXPECT_EQ(t.rt.back().data, t.frto[1]);
        total_stops += t.rt.size();

        // insert().second is false for a station already in the set, which is how a repeated stop
        // shows up.
        std::set<int> visited;
        int wraps = 0;
        for (std::size_t s = 0; s < t.rt.size(); ++s) {
            const route& stop = t.rt[s];
            EXPECT_TRUE(stop.data >= 0 && stop.data < station_count) << "stop " << s;
            EXPECT_TRUE(stop.hour >= 0 && stop.hour <= 23) << "stop " << s;
            EXPECT_TRUE(stop.minute >= 0 && stop.minute <= 59) << "stop " << s;
            EXPECT_TRUE(visited.insert(stop.data).second) << "station visited twice at stop " << s;
            // A time not later than the one before counts as a new day, so two equal times would
            // count too. Train 0 goes from 23:55 (1435) to 1:00 (60), which is its single wrap.
            if (s > 0 && minutes_of_day(stop) <= minutes_of_day(t.rt[s - 1])) ++wraps;
        }
        // Exactly one wrap is allowed for a train past midnight; a second would mean times out of
        // order or a run of more than a day.
        EXPECT_EQ(wraps, want.past_midnight ? 1 : 0);
    }
    EXPECT_EQ(total_stops, 114u);
}

TEST(catalogue, exactly_eight_station_names_carry_a_trailing_tab) {
    // Zero-based indexes of names stored with a tab at the end. The tab is part of the data and
    // reaches the route and train screens, so trimming a name would shift their columns.
    const std::set<int> with_tab = {2, 7, 10, 12, 19, 21, 23, 31};
    for (int i = 0; i < station_count; ++i) {
        const std::string_view name = station_name(i);
        EXPECT_LE(name.size(), 15u) << "station " << i;
        EXPECT_EQ(name.ends_with('\t'), with_tab.contains(i)) << "station " << i;
    }
    EXPECT_EQ(station_name(0), "Kabankalan City");
    EXPECT_EQ(station_name(19), "Victorias City\t");
    EXPECT_EQ(station_name(33), "Roxas City");
}

TEST(catalogue, lookups_outside_the_tables_find_nothing) {
    // One below the first number, an odd number between two trains, one step past the last, then
    // zero and negatives, including a real number with its sign changed.
    for (const int train_no : {12673, 12675, 12698, 0, -12674, -1}) {
        EXPECT_FALSE(train_index(train_no).has_value()) << train_no;
    }
    EXPECT_EQ(train_index(12696), train_id{11});
    // A bad index gives an empty name rather than an error; 34 is the first index past Roxas City
    // at 33.
    EXPECT_TRUE(station_name(-1).empty());
    EXPECT_TRUE(station_name(34).empty());
}

TEST(catalogue_display, station_menu_is_the_fixed_seventeen_lines_and_a_line_end) {
    scripted_console con;
    display_stations(con);
    // Row n pairs station n with station n + 17, numbered from one. Tabs stored in names do not
    // show here: entry 20 is index 19, stored as "Victorias City" plus a tab, yet its row ends
    // right after the name.
    EXPECT_EQ(con.output(),
              "\n\t\t 1.Kabankalan City\t\t18.Kanlaon City"
              "\n\t\t 2.Himamaylan City\t\t19.Don Salvador"
              "\n\t\t 3.Binalbagan\t\t20.Victorias City"
              "\n\t\t 4.Hinigaran\t\t21.Candoni"
              "\n\t\t 5.Pontevedra\t\t22.Dumanggas"
              "\n\t\t 6.Pulupandan\t\t23.Oton"
              "\n\t\t 7.Bago City\t\t24.Miag-ao"
              "\n\t\t 8.Sagay City\t\t25.Molo"
              "\n\t\t 9.Talisay City\t\t26.Santa Barbara"
              "\n\t\t 10.Silay City\t\t27.Tigbauan"
              "\n\t\t 11.Mabinay\t\t28.Guimbal"
              "\n\t\t 12.Kawayan\t\t29.Conception"
              "\n\t\t 13.Ilog\t\t30.Zaraga"
              "\n\t\t 14.Bais City\t31.Leon"
              "\n\t\t 15.Dumaguete City\t32.San Miguel"
              "\n\t\t 16.San Carlos City\t\t33.Pavia City"
              "\n\t\t 17.Cadiz City\t\t34.Roxas City"
              "\n");
}

TEST(catalogue_display, route_prints_names_as_stored_and_times_unpadded) {
    scripted_console con;
    display_route(con, 0);
    // Two tabs follow the stored name, so Binalbagan, which carries its own, shows three. Minutes
    // are plain numbers: 19:00 appears as 19:0.
    EXPECT_EQ(con.output(),
              "\n\t\tBinalbagan\t\t\t17:15"
              "\n\t\tHimamaylan City\t\t18:15"
              "\n\t\tTalisay City\t\t19:0"
              "\n\t\tPavia City\t\t19:50"
              "\n\t\tGuimbal\t\t22:20"
              "\n\t\tBago City\t\t23:55"
              "\n\t\tIlog\t\t\t1:0"
              "\n\t\tRoxas City\t\t2:0"
              "\n\t\tTigbauan\t\t2:45"
              "\n\t\tConception\t\t4:0"
              "\n\t\tSilay City\t\t6:20");
}

TEST(catalogue_display, route_prints_one_line_per_stop_for_every_train) {
    for (int i = 0; i < train_count; ++i) {
        scripted_console con;
        display_route(con, i);
        // A line begins with its newline instead of ending with one, so the newline count equals
        // the stop count with no adjustment.
        const auto lines = std::count(con.output().begin(), con.output().end(), '\n');
        EXPECT_EQ(lines, expected_trains[static_cast<std::size_t>(i)].stops) << "train " << i;
    }
}

TEST(catalogue_display, train_header_shows_name_number_and_ends) {
    struct header_case {
        int n;
        const char* want;
    };
    // The two cases run in opposite directions between stations 2 and 9, so the tab stored with
    // Binalbagan is seen once at the end of the output and once in the middle.
    const header_case cases[] = {
        {3,
         "Kabankalan Express via Talisay"
         "\n\t\t     Train No : 12680"
         "\n\t\t     From : Silay City"
         "\n\t\t     To   : Binalbagan\t"},
        {0,
         "Kabankalan One Stop Express"
         "\n\t\t     Train No : 12674"
         "\n\t\t     From : Binalbagan\t"
         "\n\t\t     To   : Silay City"},
    };
    for (const header_case& c : cases) {
        scripted_console con;
        display_train(con, c.n);
        EXPECT_EQ(con.output(), c.want) << "train " << c.n;
    }
}

}  // namespace
}  // namespace railway
