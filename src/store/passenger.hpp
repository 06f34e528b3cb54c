#pragma once
// One booking as the desk holds it, whatever store keeps it.
#include <array>
#include <optional>
#include <type_traits>

#include "catalogue/catalogue.hpp"
#include "catalogue/compartment.hpp"
#include "store/booked.hpp"

namespace railway {

// PNRs are issued from the first upwards. The counter at the largest 64-bit value says that
// every PNR has been issued: it is never passed, so no PNR wraps or comes round again.
inline constexpr long long first_pnr = 1000000000;
inline constexpr long long pnr_exhausted = 9223372036854775807LL;

inline constexpr char status_confirmed = 'c';
inline constexpr char status_waiting = 'w';

struct passenger {
    long long PNR = 0;
    booked<train_id> train;
    booked<compartment> cmpt;
    std::array<booked<station_id>, 2> frto{};  // origin and destination
    char status = 0;
    int seatno = 0;

    bool operator==(const passenger&) const = default;
};
// The start reads every booking on record into these.
static_assert(std::is_trivially_copyable_v<passenger> && sizeof(passenger) <= 32);

// The record of a booking on a train, compartment and journey of the railway.
[[nodiscard]] constexpr passenger booking_record(long long pnr, train_id train, compartment cmpt,
                                                 std::array<station_id, 2> frto, char status,
                                                 int seat) {
    return {pnr, booked(train), booked(cmpt), {booked(frto[0]), booked(frto[1])}, status, seat};
}

// The train and compartment a record names, or nothing when the railway has no such train or
// no such compartment.
struct booked_compartment {
    train_id train;
    compartment cmpt;
};
[[nodiscard]] constexpr std::optional<booked_compartment> compartment_booked(const passenger& p) {
    const auto train = p.train.id();
    const auto cmpt = p.cmpt.id();
    if (!train || !cmpt) return std::nullopt;
    return booked_compartment{*train, *cmpt};
}
// Whether the record names two stations of the railway.
[[nodiscard]] constexpr bool journey_known(const passenger& p) {
    return p.frto[0].id() && p.frto[1].id();
}

}  // namespace railway
