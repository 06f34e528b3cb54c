#pragma once
// The booking a cancellation names, as the user's list shows it, for tests and benchmarks that
// know only its PNR.
#include <string_view>

#include "store/passenger.hpp"
#include "store/reservation_store.hpp"

namespace railway::testing {

// The first of the user's bookings with the PNR; when the store lists none (it cannot be
// reached, or holds no such booking), a booking of that PNR alone, which a database still
// finds by its PNR.
[[nodiscard]] passenger listed(reservation_store& store, std::string_view user, long long pnr);

}  // namespace railway::testing
