#pragma once
// What an operator's report shows: the seats taken and who waits, on every train, as one
// state that was read at once and changed nothing.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "store/seat_map.hpp"
#include "store/train_state.hpp"

namespace railway {

struct railway_snapshot {
    seat_map held;
    // Per train, longest waiting first, each entry with the compartment it waits for.
    std::array<std::vector<waitlist>, train_count> waiting;
};

// The state when every rule holds; otherwise the lines the check gives, one per problem.
struct snapshot_result {
    std::optional<railway_snapshot> state;
    std::vector<std::string> problems;
};

}  // namespace railway
