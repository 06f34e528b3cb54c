#pragma once
// Password verifiers: Argon2id strings that carry their own salt and cost, one token without
// white space, so that checking needs nothing but the password and the token.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "hash_cost.hpp"

namespace railway {

// Nothing when the hash could not be made (out of memory).
[[nodiscard]] std::optional<std::string> make_verifier(std::string_view password, hash_cost cost);
// A missing or empty token never matches.
[[nodiscard]] bool verify_password(std::string_view password, std::string_view token);

// Holds a typed password and wipes it when it goes.
class secret {
  public:
    secret() = default;
    secret(const secret&) = delete;
    secret& operator=(const secret&) = delete;
    ~secret() { wipe(); }

    static constexpr std::size_t capacity = 16;
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] std::string_view view() const { return {bytes_, size_}; }
    void push_back(char c) {
        if (size_ < capacity) bytes_[size_++] = c;
    }
    void pop_back() {
        if (size_ > 0) bytes_[--size_] = 0;
    }
    void wipe();

  private:
    char bytes_[capacity] = {};
    std::size_t size_ = 0;
};

}  // namespace railway
