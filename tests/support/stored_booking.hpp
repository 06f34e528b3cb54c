#pragma once
// A booking as a stored line or row gives it: the public numbers of its train, compartment and
// stations, read through the formats' one door.
#include <array>

#include "store/booked_numbers.hpp"
#include "store/passenger.hpp"

namespace railway::testing {

[[nodiscard]] constexpr passenger stored_booking(long long pnr, int train_no, int cmpt,
                                                 std::array<int, 2> frto, char status, int seat) {
    return {pnr,
            booked_from_number<train_id>(train_no),
            booked_from_number<compartment>(cmpt),
            {booked_from_number<station_id>(frto[0]), booked_from_number<station_id>(frto[1])},
            status,
            seat};
}

}  // namespace railway::testing
