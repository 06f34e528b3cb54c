#pragma once
// Runs a piece of code in a child process and gives back its result, or nothing when it has
// not ended by the limit (it is then killed). For code that must never block: a test of it
// ends either way and says which.
#include <chrono>
#include <functional>
#include <optional>

namespace railway::testing {

// The child's result is an exit status, so keep it within 0..255.
[[nodiscard]] std::optional<int> run_bounded(const std::function<int()>& code,
                                             std::chrono::seconds limit = std::chrono::seconds(20));

}  // namespace railway::testing
