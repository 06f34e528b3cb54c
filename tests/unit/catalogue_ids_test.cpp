// The catalogue's checked conversions, and the booking record made from ids and read back as
// ids: every place of the tables comes back as itself, and nothing outside them is an id.
#include <gtest/gtest.h>

#include <climits>

#include "catalogue/catalogue.hpp"
#include "catalogue/compartment.hpp"
#include "store/passenger.hpp"
#include "support/stored_booking.hpp"

namespace railway {
namespace {

using testing::stored_booking;

TEST(catalogue_ids, an_index_is_an_id_only_inside_its_table) {
    const struct {
        int index;
        bool station;
        bool train;
    } table[] = {
        {INT_MIN, false, false}, {-1, false, false}, {0, true, true},    {11, true, true},
        {12, true, false},       {33, true, false},  {34, false, false}, {INT_MAX, false, false},
    };
    for (const auto& c : table) {
        EXPECT_EQ(station_of_index(c.index).has_value(), c.station) << c.index;
        EXPECT_EQ(train_of_index(c.index).has_value(), c.train) << c.index;
        if (c.station) {
            EXPECT_EQ(index_of(*station_of_index(c.index)), c.index);
        }
        if (c.train) {
            EXPECT_EQ(index_of(*train_of_index(c.index)), c.index);
        }
    }
}

TEST(catalogue_ids, every_train_in_table_order_with_its_ends) {
    for (int i = 0; i < train_count; ++i) {
        const train_id t = all_trains[static_cast<std::size_t>(i)];
        EXPECT_EQ(t, train_of_index(i)) << i;
        const auto [origin, terminus] = ends_of(t);
        EXPECT_EQ(index_of(origin), trains[static_cast<std::size_t>(i)].frto[0]) << i;
        EXPECT_EQ(index_of(terminus), trains[static_cast<std::size_t>(i)].frto[1]) << i;
    }
}

TEST(booking_record, made_from_ids_holds_the_public_numbers_and_reads_back_as_them) {
    const std::array<station_id, 2> journey = {*station_of_index(3), *station_of_index(29)};
    EXPECT_EQ(booking_record(first_pnr, *train_index(12684), compartment::nonac1, journey,
                             status_confirmed, 1),
              (stored_booking(first_pnr, 12684, 3, {3, 29}, status_confirmed, 1)));
    for (const train_id t : all_trains) {
        for (const compartment c : all_compartments) {
            const passenger p = booking_record(first_pnr, t, c, ends_of(t), status_waiting, 0);
            const auto at = compartment_booked(p);
            ASSERT_TRUE(at) << index_of(t) << ' ' << code_of(c);
            EXPECT_EQ(at->train, t);
            EXPECT_EQ(at->cmpt, c);
            EXPECT_TRUE(journey_known(p));
        }
    }
}

TEST(booking_record, numbers_the_railway_does_not_have_read_back_as_nothing) {
    const struct {
        passenger p;
        bool compartment;
        bool journey;
    } table[] = {
        {stored_booking(1, 12676, 2, {2, 3}, 'c', 1), true, true},
        {stored_booking(2, 12675, 2, {2, 3}, 'c', 1), false, true},
        {stored_booking(3, 99999, 2, {2, 3}, 'c', 1), false, true},
        {stored_booking(4, 12676, 0, {2, 3}, 'c', 1), false, true},
        {stored_booking(5, 12676, 5, {2, 3}, 'c', 1), false, true},
        {stored_booking(6, 12676, 2, {-1, 3}, 'c', 1), true, false},
        {stored_booking(7, 12676, 2, {2, 34}, 'c', 1), true, false},
    };
    for (const auto& c : table) {
        EXPECT_EQ(compartment_booked(c.p).has_value(), c.compartment) << c.p.PNR;
        EXPECT_EQ(journey_known(c.p), c.journey) << c.p.PNR;
    }
}

}  // namespace
}  // namespace railway
