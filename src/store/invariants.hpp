#pragma once
// The rules the stored state keeps whatever happened to the desk, checked against the record
// (the account files) without changing anything:
//   every PNR is held by one booking and is below the counter;
//   no confirmed seat is held twice, and every confirmed seat is one of 1..60;
//   each train's counters are its confirmed bookings, its waiting list its waiting bookings
//   in PNR order;
//   no compartment has a free seat while someone waits for it.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "store/file_system.hpp"
#include "store/ledger.hpp"
#include "store/train_state.hpp"

namespace railway {

struct checked_record {
    // One line per problem; empty when every rule holds.
    std::vector<std::string> problems;
    // What the account files say, as far as they could be read.
    ledger record;
};

// A desk runs on the directory, whose train files and counter file lag behind the record until
// its Exit. Checked inside that desk, its own state is there to be checked instead; checked
// beside it, the train files are not compared.
struct running_state {
    std::optional<std::span<const train_state, train_count>> trains;
    std::optional<long long> next_pnr;
};

// The account files read once and the train files and the counter checked against them; with a
// running desk, as running_state says.
[[nodiscard]] checked_record check_record(file_system& fs, const std::string& root,
                                          const running_state* running = nullptr);

}  // namespace railway
