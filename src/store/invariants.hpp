#pragma once
// The rules the stored state keeps whatever happened to the desk, checked against the record
// (the account files) without changing anything:
//   every PNR is held by one booking and is below the counter;
//   no confirmed seat is held twice, and every confirmed seat is one of 1..60;
//   each train's counters are its confirmed bookings, its waiting list its waiting bookings
//   in PNR order;
//   no compartment has a free seat while someone waits for it.
#include <string>
#include <vector>

#include "store/file_system.hpp"

namespace railway {

// One line per problem; empty when every rule holds.
[[nodiscard]] std::vector<std::string> check_data_dir(file_system& fs, const std::string& root);

}  // namespace railway
