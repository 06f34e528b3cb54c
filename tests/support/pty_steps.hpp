#pragma once
// A user's steps at a program on a pseudo-terminal, for tests that stop at the first one
// that fails: ASSERT_TRUE(typed_after(s, "USERNAME : ", "alice12\r")).
#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

#include "support/pty_session.hpp"

namespace railway::testing {

// Waits for the text, as a user waits for the screen, then types.
[[nodiscard]] ::testing::AssertionResult typed_after(
    pty_session& s, std::string_view wait_for, std::string_view type,
    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// How often text occurs in the transcript from byte `from` on.
[[nodiscard]] std::size_t occurrences(std::string_view transcript, std::string_view text,
                                      std::size_t from = 0);

}  // namespace railway::testing
