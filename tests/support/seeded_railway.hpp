#pragma once
// One small railway for the tests of the report, made through the store's own operations so
// that every store holds it alike: on 12680, dora44 holds seats 1 and 2 of 1st AC; alice1
// filled 1st NON AC, bobby22 and then carol33 waited for it, and alice1 cancelled seat 7,
// which went to bobby22.
#include <stdexcept>

#include "catalogue/catalogue.hpp"
#include "store/reservation_store.hpp"
#include "support/any_store.hpp"

namespace railway::testing {

inline constexpr train_id seeded_train{3};  // 12680

struct seeded_railway {
    // Still waiting for 1st NON AC, the only one.
    long long carol_pnr = 0;
    // Promoted to the cancelled seat 7.
    long long bobby_pnr = 0;
};

// Throws std::runtime_error when the store does not do as asked.
seeded_railway seed_railway(reservation_store& store);

// Breaks a rule behind the store's back, as a damaged file or a hand-made change of a row
// would: bobby22's booking is gone, so a seat of 1st NON AC is free while carol33 waits.
void free_a_seat_while_carol_waits(any_store& s, const seeded_railway& seeded);

}  // namespace railway::testing
