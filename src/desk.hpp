#pragma once
// What the screens of a running desk work with: the user's console, the data store and the
// cost of new password verifiers.
#include "accounts/verifier.hpp"
#include "shell/console.hpp"
#include "store/data_store.hpp"

namespace railway {

struct desk {
    console& con;
    data_store& store;
    hash_cost cost = interactive_cost();
};

}  // namespace railway
