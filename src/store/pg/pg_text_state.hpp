#pragma once
// What the text files would hold for the state in the database: each train's seat counters
// and waiting list (longest waiting first, which is PNR order) and the next PNR.
#include <array>
#include <optional>

#include "catalogue/catalogue.hpp"
#include "store/pg/pg_connection.hpp"
#include "store/train_state.hpp"

namespace railway::pg {

struct text_state {
    std::array<train_state, train_count> trains{};
    long long next_pnr = 0;
};

// Read within the caller's transaction; nothing when a query fails.
[[nodiscard]] std::optional<text_state> derive_text_state(connection& c);

}  // namespace railway::pg
