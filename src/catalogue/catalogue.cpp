/*
 * Holds the fixed tables of stations, routes and trains, and the two checked lookups into them.
 * Everything is tied together by position: a route stop and a train's `frto` name a station by its
 * index, and a train's index follows from its public number. Reordering a table therefore changes
 * what the other tables, and any stored index, refer to.
 */
#include "catalogue/catalogue.hpp"

namespace railway {

// The extern declaration in the header gives this constexpr table external linkage; without it the
// table would be private to this file. A new station belongs at the end, together with a higher
// station_count and a new line in the station menu.
constexpr std::array<std::string_view, station_count> stations = {
    "Kabankalan City",
    "Himamaylan City",
    "Binalbagan\t",
    "Hinigaran",
    "Pontevedra",
    "Pulupandan",
    "Bago City",
    "Sagay City\t",
    "Talisay City",
    "Silay City",
    "Mabinay\t",
    "Kawayan",
    "Ilog\t",
    "Bais City",
    "Dumaguete City",
    "San Carlos City",
    "Cadiz City",
    "Kanlaon City",
    "Don Salvador",
    "Victorias City\t",
    "Candoni",
    "Dumanggas\t",
    "Oton",
    "Miag-ao\t",
    "Molo",
    "Santa Barbara",
    "Tigbauan",
    "Guimbal",
    "Conception",
    "Zaraga",
    "Leon",
    "San Miguel\t",
    "Pavia City",
    "Roxas City",
};

namespace {

// Stops as {station index, hour, minute}, in route order.
constexpr route route_0[] = {{2, 17, 15},  {1, 18, 15}, {8, 19, 0}, {32, 19, 50},
                             {27, 22, 20}, {6, 23, 55}, {12, 1, 0}, {33, 2, 0},
                             {26, 2, 45},  {28, 4, 0},  {9, 6, 20}};
constexpr route route_1[] = {{2, 6, 10},   {30, 7, 0},  {31, 8, 0},   {11, 8, 50}, {5, 9, 40},
                             {19, 11, 10}, {7, 12, 10}, {29, 12, 50}, {3, 14, 10}};
constexpr route route_2[] = {{16, 7, 0},   {7, 7, 40},   {10, 8, 40},  {15, 9, 50},
                             {27, 12, 20}, {22, 13, 50}, {25, 15, 20}, {14, 16, 0}};
// Passes midnight between {32, 22, 30} and {24, 0, 10}. A stop holds no day, so a time earlier
// than that of the stop before it means the next day.
constexpr route route_3[] = {{9, 6, 30},   {28, 9, 0},   {26, 10, 50}, {18, 13, 50}, {20, 15, 10},
                             {17, 16, 40}, {22, 18, 10}, {0, 19, 15},  {4, 21, 45},  {32, 22, 30},
                             {24, 0, 10},  {8, 1, 30},   {2, 2, 40}};
constexpr route route_4[] = {{9, 5, 30}, {28, 7, 10},  {33, 8, 50}, {23, 10, 20},
                             {6, 12, 0}, {29, 13, 50}, {3, 14, 50}, {16, 16, 10}};
constexpr route route_5[] = {{3, 6, 40},   {29, 7, 50},  {6, 10, 0},  {17, 12, 20},
                             {22, 13, 40}, {25, 14, 50}, {14, 15, 30}};
// The stops of route_0 in reverse order, with times of their own.
constexpr route route_6[] = {{9, 6, 50},  {28, 9, 10}, {26, 10, 25}, {33, 11, 0},
                             {12, 12, 0}, {6, 13, 5},  {27, 14, 40}, {32, 17, 10},
                             {8, 18, 0},  {1, 18, 45}, {2, 19, 45}};
// The stops of route_1 in reverse order.
constexpr route route_7[] = {{3, 14, 30},  {29, 15, 50}, {7, 16, 30},  {19, 17, 30}, {5, 19, 0},
                             {11, 19, 50}, {31, 20, 40}, {30, 21, 40}, {2, 22, 20}};
// The stops of route_2 in reverse order; midnight falls between stations 10 and 7.
constexpr route route_8[] = {{14, 16, 30}, {25, 17, 10}, {22, 18, 40}, {27, 20, 10},
                             {15, 22, 40}, {10, 23, 50}, {7, 0, 50},   {16, 1, 30}};
// The stops of route_3 in reverse order, with station 21 added between 26 and 28.
constexpr route route_9[] = {{2, 3, 10},   {8, 4, 20},   {24, 5, 40},  {32, 7, 20},  {4, 8, 5},
                             {0, 10, 35},  {22, 11, 40}, {17, 13, 10}, {20, 14, 40}, {18, 16, 40},
                             {26, 19, 40}, {21, 21, 10}, {28, 22, 30}, {9, 1, 0}};
// The stops of route_4 in reverse order, with station 21 added between 33 and 28.
constexpr route route_10[] = {{16, 15, 30}, {3, 17, 30}, {29, 18, 30}, {6, 20, 20}, {23, 22, 0},
                              {33, 23, 30}, {21, 1, 0},  {28, 1, 50},  {9, 3, 30}};
// The stops of route_5 in reverse order.
constexpr route route_11[] = {{14, 16, 10}, {25, 17, 30}, {22, 18, 40}, {17, 20, 0},
                              {6, 22, 20},  {29, 0, 30},  {3, 1, 40}};

}  // namespace

// Row i must carry the number first_train_no + 2 * i, because train_index computes the row instead
// of searching for it. `frto` repeats the first and last station of the route, so change both
// together: route_0 runs from 2 to 9, and so does its `frto`.
constexpr std::array<train, train_count> trains = {{
    {"Kabankalan One Stop Express", 12674, {2, 9}, route_0},
    {"Iloilo Express", 12676, {2, 3}, route_1},
    {"Bacolod Express", 12678, {16, 14}, route_2},
    {"Kabankalan Express via Talisay", 12680, {9, 2}, route_3},
    {"Bacolod Express via Victorias", 12682, {9, 16}, route_4},
    {"Dumaguete Express via Mabinay", 12684, {3, 14}, route_5},
    {"Silay Superfast Express", 12686, {9, 2}, route_6},
    {"Dumanggas - Oton Express", 12688, {3, 2}, route_7},
    {"San Miguel Superfast Express", 12690, {14, 16}, route_8},
    {"Kabankalan Express via Bago City", 12692, {2, 9}, route_9},
    {"Binalbagan - Cadiz Express", 12694, {16, 9}, route_10},
    {"Don Salvador Express", 12696, {14, 3}, route_11},
}};

// Turns a public number into a row by arithmetic. 12680 has offset 6 and gives index 3; 12681 lies
// in the range but has an odd offset, so it gives nothing. The last valid number is 12674 + 2 * 11
// = 12696.
std::optional<train_id> train_index(int train_no) {
    // Range first: subtracting from an arbitrary int could overflow.
    const int last_train_no = first_train_no + 2 * (train_count - 1);
    if (train_no < first_train_no || train_no > last_train_no) return std::nullopt;
    const int offset = train_no - first_train_no;
    if (offset % 2 != 0) return std::nullopt;
    return train_id{offset / 2};
}

std::string_view station_name(int index) {
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (index < 0 || index >= station_count) return {};
    return stations[static_cast<std::size_t>(index)];
}

}  // namespace railway
