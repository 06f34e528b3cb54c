#include "store/pg/booking_row.hpp"

namespace railway::pg {

passenger booking_at(const rows& r, int row, int first) {
    const auto small = [&](int col) {
        return static_cast<int>(r.integer(row, first + col).value_or(0));
    };
    passenger p;
    p.PNR = r.integer(row, first).value_or(0);
    p.train_no = small(1);
    p.frto = {small(2), small(3)};
    p.cmpt = small(4);
    p.seatno = small(5);
    const std::string_view status = r.text(row, first + 6);
    p.status = status.empty() ? '\0' : status.front();
    return p;
}

}  // namespace railway::pg
