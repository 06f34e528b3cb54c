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

// What the files are held to.
enum class check_scope {
    // No desk runs on the directory: every rule above.
    everything,
    // A desk runs, and the files are read between two of its operations. What holds then is
    // what the record itself keeps: each PNR held once and below the counter (the counter is
    // written before a PNR past it is given out), no seat held twice, every seat one of 1..60.
    // The train files are derived and may lag the record until the desk's Exit (a train file
    // whose write failed waits for it), and a seat freed by a cancellation whose promotion
    // could not be written stays free until the next start: neither is compared.
    between_operations,
};

// One line per problem; empty when every rule in the scope holds.
[[nodiscard]] std::vector<std::string> check_data_dir(file_system& fs, const std::string& root,
                                                      check_scope scope);

}  // namespace railway
