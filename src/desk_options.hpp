#pragma once
// What the command line sets for a desk that runs: where its data lives and what a new
// password verifier costs.
#include <string>

#include "hash_cost.hpp"

namespace railway {

struct desk_options {
    std::string data_dir = "./railway dbs";
    hash_cost cost = interactive_cost();
};

}  // namespace railway
