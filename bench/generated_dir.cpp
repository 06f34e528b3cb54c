/*
 * Generates account names and a fixed sequence of bookings, so equal arguments give the same
 * accounts and bookings.
 */
#include "generated_dir.hpp"

#include <cstdio>
#include <stdexcept>

namespace railway::bench {

std::string generated_user(std::size_t index) {
    // The width of six is only a minimum, so index 1000000 would get seven digits.
    if (index > 999999) throw std::out_of_range("more than a million accounts");
    char name[16];
    std::snprintf(name, sizeof name, "user%06zu", index);
    return name;
}

data_dir_builder generated_dir(std::size_t accounts, std::size_t bookings_each, std::string token) {
    data_dir_builder b(std::move(token));
    for (std::size_t i = 0; i < accounts; ++i) (void)b.add_account(generated_user(i));
    const std::size_t total = accounts * bookings_each;
    for (std::size_t k = 0; k < total; ++k) {
        const int train = static_cast<int>(k % train_count);
        // Booking 11 is train 11, compartment 1; booking 12 is train 0, compartment 2; booking 48
        // is back at train 0, compartment 1.
        const int cmpt = static_cast<int>(k / train_count % compartment_count) + 1;
        (void)b.book(k % accounts, train, cmpt);
    }
    return b;
}

}  // namespace railway::bench
