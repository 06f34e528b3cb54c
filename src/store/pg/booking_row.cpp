/*
 * Turns one row of a query result into a passenger, reading seven adjacent columns by their offset
 * from first.
 */
#include "store/pg/booking_row.hpp"

#include "store/booked_numbers.hpp"

namespace railway::pg {

passenger booking_at(const rows& r, int row, int first) {
    const auto small = [&](int col) {
        // A column that yields no integer counts as 0.
        return static_cast<int>(r.integer(row, first + col).value_or(0));
    };
    passenger p;
    p.PNR = r.integer(row, first).value_or(0);
    p.train = booked_from_number<train_id>(small(1));
    p.frto = {booked_from_number<station_id>(small(2)), booked_from_number<station_id>(small(3))};
    p.cmpt = booked_from_number<compartment>(small(4));
    p.seatno = small(5);
    const std::string_view status = r.text(row, first + 6);
    // front() on an empty view is undefined.
    p.status = status.empty() ? '\0' : status.front();
    return p;
}

}  // namespace railway::pg
