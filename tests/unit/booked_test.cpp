// What a booking record names: the catalogue's id when the railway has it, else the number as
// read, which comes back whole for the formats to write again.
#include "store/booked.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

#include "store/booked_numbers.hpp"

namespace railway {
namespace {

template <typename Id>
struct number_case {
    int number;
    std::optional<Id> id;
};

// Each number reads as the table's id, agrees with the catalogue's own conversion, comes back
// as read, and is equal only to a reference of the same number.
template <typename Id, typename Conversion>
void expect_cases(const std::vector<number_case<Id>>& table, Conversion catalogue) {
    for (const auto& c : table) {
        const booked<Id> b = booked_from_number<Id>(c.number);
        EXPECT_EQ(b.id(), c.id) << c.number;
        EXPECT_EQ(b.id(), catalogue(c.number)) << c.number;
        EXPECT_EQ(number_of(b), c.number);
        if (c.id) {
            EXPECT_EQ(b, booked<Id>(*c.id)) << c.number;
        }
        for (const auto& other : table)
            EXPECT_EQ(b == booked_from_number<Id>(other.number), c.number == other.number)
                << c.number << " and " << other.number;
    }
}

TEST(booked, a_train_number_is_an_id_only_when_a_train_has_it) {
    expect_cases<train_id>(
        {
            {INT_MIN, std::nullopt},
            {-12674, std::nullopt},
            {-1, std::nullopt},
            {0, std::nullopt},
            {1, std::nullopt},
            {11, std::nullopt},
            {12672, std::nullopt},
            {12673, std::nullopt},
            {12674, train_id{0}},
            {12675, std::nullopt},
            {12676, train_id{1}},
            {12684, train_id{5}},
            {12685, std::nullopt},
            {12696, train_id{11}},
            {12697, std::nullopt},
            {12698, std::nullopt},
            {99999, std::nullopt},
            // As far below the first train as an int goes.
            {12674 + INT_MIN, std::nullopt},
            {INT_MAX, std::nullopt},
        },
        train_index);
}

TEST(booked, a_compartment_code_is_an_id_only_from_1_to_4) {
    expect_cases<compartment>(
        {
            {INT_MIN, std::nullopt},
            {-1, std::nullopt},
            {0, std::nullopt},
            {1, compartment::ac1},
            {2, compartment::ac2},
            {3, compartment::nonac1},
            {4, compartment::nonac2},
            {5, std::nullopt},
            {7, std::nullopt},
            {INT_MAX, std::nullopt},
        },
        compartment_from_code);
}

TEST(booked, a_station_index_is_an_id_only_inside_the_table) {
    expect_cases<station_id>(
        {
            {INT_MIN, std::nullopt},
            {-1, std::nullopt},
            {0, station_id{0}},
            {29, station_id{29}},
            {33, station_id{33}},
            {34, std::nullopt},
            {40, std::nullopt},
            {INT_MAX, std::nullopt},
        },
        station_of_index);
}

// Made from an id, a reference gives back that id and the catalogue's public number for it.
TEST(booked, every_id_comes_back_as_itself_and_its_public_number) {
    for (const train_id t : all_trains) {
        EXPECT_EQ(booked(t).id(), t);
        EXPECT_EQ(number_of(booked(t)), train_of(t).train_no);
    }
    for (const compartment c : all_compartments) {
        EXPECT_EQ(booked(c).id(), c);
        EXPECT_EQ(number_of(booked(c)), code_of(c));
    }
    for (int i = 0; i < station_count; ++i) {
        const station_id s{i};
        EXPECT_EQ(booked(s).id(), s);
        EXPECT_EQ(number_of(booked(s)), i);
    }
}

// A record not yet read names the number 0, as it did when it held the numbers themselves.
TEST(booked, one_not_yet_read_names_the_number_0) {
    EXPECT_EQ(number_of(booked<train_id>{}), 0);
    EXPECT_EQ(booked<train_id>{}.id(), std::nullopt);
    EXPECT_EQ(number_of(booked<compartment>{}), 0);
    EXPECT_EQ(booked<compartment>{}.id(), std::nullopt);
    EXPECT_EQ(booked<station_id>{}.id(), station_id{0});
}

}  // namespace
}  // namespace railway
