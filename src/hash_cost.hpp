#pragma once
// How much work a new password verifier costs: chosen on the command line, carried by the
// desk to sign-up, spent by the verifier. The token records it, so any cost verifies.
#include <cstddef>

namespace railway {

struct hash_cost {
    unsigned long long ops;
    std::size_t memory;
};
[[nodiscard]] hash_cost interactive_cost();
// The least cost the hash allows: for tests, which make many accounts.
[[nodiscard]] hash_cost least_cost();

}  // namespace railway
