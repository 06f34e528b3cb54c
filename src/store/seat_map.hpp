#pragma once
// Which seat numbers the confirmed bookings hold, per train and compartment, so that a new
// booking takes the lowest free seat and never one that a passenger still holds.
#include <array>
#include <cstdint>

#include "catalogue/catalogue.hpp"
#include "catalogue/compartment.hpp"

namespace railway {

class seat_map {
  public:
    // Seats outside 1..60 are not held.
    void hold(train_id train, compartment cmpt, int seat);
    void release(train_id train, compartment cmpt, int seat);
    [[nodiscard]] int holders(train_id train, compartment cmpt, int seat) const;
    // The lowest seat nobody holds, or 0 when every seat is held.
    [[nodiscard]] int lowest_free(train_id train, compartment cmpt) const;

  private:
    using seats = std::array<std::uint32_t, compartment_seats + 1>;
    [[nodiscard]] seats& of(train_id train, compartment cmpt) {
        return count_[index_of(train)][slot_of(cmpt)];
    }
    [[nodiscard]] const seats& of(train_id train, compartment cmpt) const {
        return count_[index_of(train)][slot_of(cmpt)];
    }
    // Counts rather than flags, so a seat that damaged files give twice is released only
    // when both holders have gone.
    std::array<std::array<seats, compartment_count>, train_count> count_{};
};

}  // namespace railway
