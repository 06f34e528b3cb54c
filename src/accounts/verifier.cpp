/*
 * Makes and checks password hashes through libsodium and clears typed passwords from memory.
 */
#include "accounts/verifier.hpp"

#include <sodium.h>

#include <cstring>

namespace railway {

namespace {
bool sodium_ready() {
    // The static runs sodium_init once; it gives 1 when already initialised, so only a negative
    // result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
}  // namespace

std::optional<std::string> make_verifier(std::string_view password, hash_cost cost) {
    if (!sodium_ready()) return std::nullopt;
    char token[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(token, password.data(), password.size(), cost.ops, cost.memory) != 0)
        return std::nullopt;
    return std::string(token);
}

bool verify_password(std::string_view password, std::string_view token) {
    // A token as long as the buffer is refused, so that the zeroed copy keeps the terminating zero
    // the verify call needs.
    if (token.empty() || token.size() >= crypto_pwhash_STRBYTES || !sodium_ready()) return false;
    char stored[crypto_pwhash_STRBYTES] = {};
    std::memcpy(stored, token.data(), token.size());
    return crypto_pwhash_str_verify(stored, password.data(), password.size()) == 0;
}

void secret::wipe() {
    sodium_memzero(bytes_, sizeof bytes_);
    size_ = 0;
}

}  // namespace railway
