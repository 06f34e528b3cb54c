#pragma once
// The public numbers of what a booking names: for the formats that store a booking and the
// text that prints one, and for nothing else, which works with the catalogue's ids.
#include "store/booked.hpp"

namespace railway {

struct booked_numbers {
    // What a stored number names: the catalogue's id when the railway has it, else the number.
    template <typename Id>
    [[nodiscard]] static constexpr booked<Id> read(int number) {
        return {typename booked<Id>::from_held{}, booked<Id>::held_of(number)};
    }
    template <typename Id>
    [[nodiscard]] static constexpr int number(booked<Id> b) {
        return booked<Id>::number_of(b.held_);
    }
};

template <typename Id>
[[nodiscard]] constexpr booked<Id> booked_from_number(int number) {
    return booked_numbers::read<Id>(number);
}
template <typename Id>
[[nodiscard]] constexpr int number_of(booked<Id> b) {
    return booked_numbers::number(b);
}

}  // namespace railway
