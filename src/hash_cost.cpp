/*
 * Takes both limits of each cost from libsodium's own presets, so work and memory belong together.
 */
#include "hash_cost.hpp"

#include <sodium.h>

namespace railway {

hash_cost interactive_cost() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

hash_cost least_cost() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

}  // namespace railway
