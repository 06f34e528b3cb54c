#pragma once
// One booking as the desk holds it, whatever store keeps it.
#include <array>
#include <optional>

#include "catalogue/catalogue.hpp"
#include "catalogue/compartment.hpp"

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

// The record holds the public numbers of its train, compartment and stations, as the stores
// keep them, so that a line naming what the railway does not have is still a booking to list,
// cancel and report. The three below are the one way between those numbers and the
// catalogue's ids.

// The record of a booking on a train, compartment and journey of the railway.
[[nodiscard]] inline passenger booking_record(long long pnr, train_id train, compartment cmpt,
                                              std::array<station_id, 2> frto, char status,
                                              int seat) {
    return {pnr,           train_of(train).train_no,
            code_of(cmpt), {index_of(frto[0]), index_of(frto[1])},
            status,        seat};
}

// The train and compartment a record names, or nothing when the railway has no such train or
// no such compartment.
struct booked_compartment {
    train_id train;
    compartment cmpt;
};
[[nodiscard]] constexpr std::optional<booked_compartment> compartment_booked(const passenger& p) {
    const auto train = train_index(p.train_no);
    const auto cmpt = compartment_from_code(p.cmpt);
    if (!train || !cmpt) return std::nullopt;
    return booked_compartment{*train, *cmpt};
}
// Whether the record names two stations of the railway.
[[nodiscard]] constexpr bool journey_known(const passenger& p) {
    return station_of_index(p.frto[0]) && station_of_index(p.frto[1]);
}

}  // namespace railway
