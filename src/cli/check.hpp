#pragma once
// The offline check an operator runs on a data directory (a restored backup, say): every
// problem the store's checker finds, one line each; nothing is changed.
#include "cli/replies.hpp"
#include "store/reservation_store.hpp"

namespace railway {

// Status 0 when every rule holds, 1 when not. The store is named as it was reached.
[[nodiscard]] early_reply check_reply(reservation_store& store);

}  // namespace railway
