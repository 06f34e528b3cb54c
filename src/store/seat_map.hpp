#pragma once
// Which seat numbers the confirmed bookings hold, per train and compartment, so that a new
// booking takes the lowest free seat and never one that a passenger still holds.
#include <array>
#include <cstdint>

#include "catalogue/catalogue.hpp"
#include "store/train_state.hpp"

namespace railway {

class seat_map {
  public:
    // Seats outside 1..60, trains outside the table and other compartment codes are not held.
    void hold(int train, int cmpt, int seat);
    void release(int train, int cmpt, int seat);
    [[nodiscard]] int holders(int train, int cmpt, int seat) const;
    // The lowest seat nobody holds, or 0 when every seat is held.
    [[nodiscard]] int lowest_free(int train, int cmpt) const;

  private:
    [[nodiscard]] static bool in_range(int train, int cmpt, int seat);
    // Counts rather than flags, so a seat that damaged files give twice is released only
    // when both holders have gone.
    std::array<std::array<std::array<std::uint32_t, compartment_seats + 1>, compartment_count>,
               train_count>
        count_{};
};

}  // namespace railway
