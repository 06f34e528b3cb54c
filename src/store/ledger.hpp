#pragma once
// What the account files say about the trains: the record from which seat counters, waiting
// lists and the PNR counter are derived. Built by reading every account file once.
#include <array>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "store/file_system.hpp"
#include "store/seat_map.hpp"
#include "store/train_state.hpp"

namespace railway {

struct waiting_booking {
    long long PNR;
    std::string user;
    int cmpt;
};

struct ledger {
    std::array<std::array<int, compartment_count>, train_count> confirmed{};
    // Per train, in PNR order once the scan is done.
    std::array<std::vector<waiting_booking>, train_count> waiting;
    seat_map held;
    long long highest_pnr = -1;
    // "train compartment seat" of seats that two confirmed bookings hold.
    std::vector<std::string> double_seats;
    int accounts = 0;
};

// Reads "<user>.txt" for every valid user name in the directory.
[[nodiscard]] ledger scan_accounts(file_system& fs, const std::string& root);

}  // namespace railway
