#pragma once
// What the command line sets for a desk that runs: where its data lives and what a new
// password verifier costs.
#include <string>

#include "hash_cost.hpp"
#include "store/data_dir_layout.hpp"

namespace railway {

struct desk_options {
    std::string data_dir = data_dir_in(".");
    hash_cost cost = interactive_cost();
};

}  // namespace railway
