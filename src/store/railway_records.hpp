#pragma once
// The whole railway as records, for a copy from one store into another: every account with its
// verifier and its bookings in the order they were made, and the PNR the next booking gets.
// The seat counters and the waiting lists follow from the bookings and are not part of it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/passenger.hpp"

namespace railway {

struct account_record {
    std::string user;
    std::string verifier;
    std::vector<passenger> bookings;
};

struct railway_records {
    // In name order.
    std::vector<account_record> accounts;
    long long next_pnr = first_pnr;
};

// Told the accounts done out of all, after each one.
using copy_progress = std::function<void(int done, int total)>;

// The records, or one line saying why there are none.
struct records_result {
    std::optional<railway_records> records;
    std::string refusal;
};

// Whether the records were written, or one line saying why nothing was.
struct [[nodiscard]] copy_result {
    bool ok = false;
    std::string refusal;
};

}  // namespace railway
