#pragma once
// What the screens of a running desk work with: the user's console, the reservation store
// and the cost of new password verifiers.
#include "hash_cost.hpp"
#include "shell/console.hpp"
#include "store/reservation_store.hpp"

namespace railway {

struct desk {
    console& con;
    reservation_store& store;
    hash_cost cost = interactive_cost();
};

}  // namespace railway
