#pragma once
// The start sequence and the screen machine, on any console and reservation store.
#include <string>

#include "accounts/verifier.hpp"
#include "shell/brand.hpp"
#include "shell/console.hpp"
#include "store/data_dir_layout.hpp"
#include "store/reservation_store.hpp"

namespace railway {

struct desk_options {
    std::string data_dir = data_dir_in(".");
    hash_cost cost = interactive_cost();
};

struct desk;

// The screen machine from the home screen until Exit or the end of input, then the save of
// Exit. The store is open already.
void run_screens(desk& d, const brand& b);

// Opens the store, then runs the screens; returns the exit status.
[[nodiscard]] int run_desk(console& con, reservation_store& store, const brand& b,
                           const desk_options& opt);

}  // namespace railway
