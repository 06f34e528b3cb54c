#pragma once
// The operator's report: how full every train is, or one train's seat map and waiting list,
// as text that fits 80 columns or as JSON for scripts. Read-only, like the check.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "catalogue/compartment.hpp"
#include "cli/replies.hpp"
#include "store/railway_snapshot.hpp"
#include "store/reservation_store.hpp"

namespace railway {

struct report_request {
    // Every train when none is named.
    std::optional<train_id> train;
    bool json = false;
};

// The report on standard output with status 0; when the state breaks a rule, the check's
// lines on standard error with status 1 and no report.
[[nodiscard]] early_reply report_reply(reservation_store& store, std::string_view where,
                                       const report_request& request);

// One class of one train, as both forms count it.
struct class_load {
    int taken = 0;
    int free = 0;
    int waiting = 0;
};
[[nodiscard]] class_load load_of(const railway_snapshot& s, train_id t, compartment c);
// The seat numbers taken, lowest first.
[[nodiscard]] std::vector<int> taken_seats(const railway_snapshot& s, train_id t, compartment c);

// The forms, from the state alone; where names the store.
[[nodiscard]] std::string load_table_text(const railway_snapshot& s, std::string_view where);
[[nodiscard]] std::string train_map_text(const railway_snapshot& s, train_id t,
                                         std::string_view where);
[[nodiscard]] std::string load_table_json(const railway_snapshot& s, std::string_view where);
[[nodiscard]] std::string train_map_json(const railway_snapshot& s, train_id t,
                                         std::string_view where);

}  // namespace railway
