#include "store/seat_map.hpp"

namespace railway {

bool seat_map::in_range(int train, int cmpt, int seat) {
    return train >= 0 && train < train_count && cmpt >= 1 && cmpt <= compartment_count &&
           seat >= 1 && seat <= compartment_seats;
}

void seat_map::hold(int train, int cmpt, int seat) {
    if (in_range(train, cmpt, seat)) ++count_[train][cmpt - 1][seat];
}

void seat_map::release(int train, int cmpt, int seat) {
    if (in_range(train, cmpt, seat) && count_[train][cmpt - 1][seat] > 0)
        --count_[train][cmpt - 1][seat];
}

int seat_map::holders(int train, int cmpt, int seat) const {
    return in_range(train, cmpt, seat) ? static_cast<int>(count_[train][cmpt - 1][seat]) : 0;
}

int seat_map::lowest_free(int train, int cmpt) const {
    for (int seat = 1; seat <= compartment_seats; ++seat)
        if (in_range(train, cmpt, seat) && count_[train][cmpt - 1][seat] == 0) return seat;
    return 0;
}

}  // namespace railway
