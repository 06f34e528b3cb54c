#pragma once
// The rules the stored state keeps whatever happened to the desk, checked against the record
// (the account files) without changing anything:
//   every PNR is held by one booking and is below the counter;
//   no confirmed seat is held twice, and every confirmed seat is one of 1..60;
//   each train's counters are its confirmed bookings, its waiting list its waiting bookings
//   in PNR order;
//   no compartment has a free seat while someone waits for it.
#include <span>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "store/file_system.hpp"
#include "store/train_state.hpp"

namespace railway {

// What a running desk holds in place of its train files and counter file, which lag behind the
// record while it runs.
struct running_state {
    std::span<const train_state, train_count> trains;
    long long next_pnr;
};

// One line per problem; empty when every rule holds. With a running desk's state, that state
// is checked instead of the train files and the counter file.
[[nodiscard]] std::vector<std::string> check_data_dir(file_system& fs, const std::string& root,
                                                      const running_state* running = nullptr);

}  // namespace railway
