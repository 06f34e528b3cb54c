#pragma once
// The large data directories of the benchmarks: many accounts with the same number of
// bookings each, spread evenly over the twelve trains and four compartments.
#include <cstddef>
#include <string>

#include "data_dir_builder.hpp"

namespace railway::bench {

// "user" and six digits: a user name for every index below a million.
[[nodiscard]] std::string generated_user(std::size_t index);

// Booking k of the sequence is made by account k mod accounts, on train k mod 12, in
// compartment (k / 12) mod 4 + 1: round after round every account books once, and the 48
// compartments fill at the same pace.
[[nodiscard]] data_dir_builder generated_dir(std::size_t accounts, std::size_t bookings_each,
                                             std::string token);

}  // namespace railway::bench
