/*
 * Counts the holders of each seat, using the seat number as the array index, so slot 0 is never
 * used. Out-of-range numbers, such as the 0 of a waiting booking, are ignored.
 */
#include "store/seat_map.hpp"

namespace railway {

namespace {
bool in_range(int seat) {
    return seat >= 1 && seat <= compartment_seats;
}
}  // namespace

void seat_map::hold(train_id train, compartment cmpt, int seat) {
    if (in_range(seat)) ++of(train, cmpt)[seat];
}

void seat_map::release(train_id train, compartment cmpt, int seat) {
    // The count is unsigned, so taking one from 0 would wrap to 4294967295 and keep the seat from
    // being free.
    if (in_range(seat) && of(train, cmpt)[seat] > 0) --of(train, cmpt)[seat];
}

int seat_map::holders(train_id train, compartment cmpt, int seat) const {
    return in_range(seat) ? static_cast<int>(of(train, cmpt)[seat]) : 0;
}

int seat_map::lowest_free(train_id train, compartment cmpt) const {
    const seats& s = of(train, cmpt);
    for (int seat = 1; seat <= compartment_seats; ++seat)
        if (s[seat] == 0) return seat;
    return 0;
}

}  // namespace railway
