#pragma once
// A booking as the database's rows give it.
#include "store/passenger.hpp"
#include "store/pg/pg_connection.hpp"

namespace railway::pg {

// The columns pnr, train_no, origin, destination, cmpt, seat and status of the row, in this
// order from the column first on.
[[nodiscard]] passenger booking_at(const rows& r, int row, int first = 0);

}  // namespace railway::pg
