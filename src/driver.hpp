#pragma once
// The start sequence and the screen machine, on any console and file system.
#include <string>

#include "accounts/verifier.hpp"
#include "shell/brand.hpp"
#include "shell/console.hpp"
#include "store/file_system.hpp"

namespace railway {

struct desk_options {
    std::string data_dir = "./railway dbs";
    hash_cost cost = interactive_cost();
};

struct desk;
class data_store;
struct open_report;

// Opens the data directory and finishes what a stop left half done: a seat that a
// cancellation freed goes to the passenger waiting for it.
[[nodiscard]] open_report open_desk(data_store& store);

// The screen machine from the home screen until Exit or the end of input, then the save of
// Exit. The data directory is open already.
void run_screens(desk& d, const brand& b);

// Opens the data directory, then runs the screens; returns the exit status.
[[nodiscard]] int run_desk(console& con, file_system& fs, const brand& b, const desk_options& opt);

}  // namespace railway
