#pragma once
// What a booking record names of the railway: its train, its compartment, its two stations.
// Each is the catalogue's id, or, only when a stored booking names one the railway does not
// have, the number as it was read, kept so that such a booking can still be listed, cancelled
// and reported. The public numbers themselves are for the formats and the printed text alone
// (booked_numbers.hpp).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "catalogue/catalogue.hpp"
#include "catalogue/compartment.hpp"

namespace railway {

// How the public numbers of each kind run: the first, then one every 2^step_bits, count of
// them; and the id at each place 0..count-1.
template <typename Id>
struct numbering;

template <>
struct numbering<train_id> {
    static constexpr int first = first_train_no;
    static constexpr int step_bits = 1;
    static constexpr int count = train_count;
    static constexpr train_id at(int place) { return train_id{place}; }
    static constexpr int place_of(train_id t) { return index_of(t); }
};
static_assert(train_no_step == 1 << numbering<train_id>::step_bits);

template <>
struct numbering<compartment> {
    static constexpr int first = code_of(compartment::ac1);
    static constexpr int step_bits = 0;
    static constexpr int count = compartment_count;
    static constexpr compartment at(int place) {
        return all_compartments[static_cast<std::size_t>(place)];
    }
    static constexpr int place_of(compartment c) { return static_cast<int>(slot_of(c)); }
};

template <>
struct numbering<station_id> {
    static constexpr int first = 0;
    static constexpr int step_bits = 0;
    static constexpr int count = station_count;
    static constexpr station_id at(int place) { return station_id{place}; }
    static constexpr int place_of(station_id s) { return index_of(s); }
};

struct booked_numbers;

template <typename Id>
class booked {
  public:
    // The number 0, as a record not yet read holds.
    constexpr booked() = default;
    constexpr explicit booked(Id id) : held_(static_cast<std::uint32_t>(N::place_of(id))) {}

    // The id, or nothing when the stored booking names what the railway does not have.
    [[nodiscard]] constexpr std::optional<Id> id() const {
        if (held_ >= static_cast<std::uint32_t>(N::count)) return std::nullopt;
        return N::at(static_cast<int>(held_));
    }

    bool operator==(const booked&) const = default;

  private:
    using N = numbering<Id>;
    friend struct booked_numbers;

    // Held as the number's distance from the first, in steps, with the bits below a step
    // turned to the top: each id comes to its own place 0..count-1, and every other int to a
    // value of count or more, one for one, so the number read comes back whole.
    static constexpr std::uint32_t held_of(int number) {
        return std::rotr(static_cast<std::uint32_t>(number) - static_cast<std::uint32_t>(N::first),
                         N::step_bits);
    }
    static constexpr int number_of(std::uint32_t held) {
        return static_cast<int>(std::rotl(held, N::step_bits) +
                                static_cast<std::uint32_t>(N::first));
    }
    struct from_held {};
    constexpr booked(from_held, std::uint32_t held) : held_(held) {}

    std::uint32_t held_ = held_of(0);
};

}  // namespace railway
