#pragma once
// One booking as the desk holds it, whatever store keeps it.
#include <array>

namespace railway {

// PNRs are issued from the first upwards. The counter at the largest 64-bit value says that
// every PNR has been issued: it is never passed, so no PNR wraps or comes round again.
inline constexpr long long first_pnr = 1000000000;
inline constexpr long long pnr_exhausted = 9223372036854775807LL;

inline constexpr char status_confirmed = 'c';
inline constexpr char status_waiting = 'w';

struct passenger {
    long long PNR = 0;
    int train_no = 0;
    int cmpt = 0;
    std::array<int, 2> frto{};  // origin and destination station indexes
    char status = 0;
    int seatno = 0;

    bool operator==(const passenger&) const = default;
};

}  // namespace railway
