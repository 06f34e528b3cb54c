/*
 * Joins waiting and typing into one test step whose failure shows the whole transcript, and counts
 * texts in a transcript.
 */
#include "support/pty_steps.hpp"

#include <string>

namespace railway::testing {

::testing::AssertionResult typed_after(pty_session& s, std::string_view wait_for,
                                       std::string_view type, std::chrono::milliseconds timeout) {
    if (!s.expect(wait_for, timeout))
        return ::testing::AssertionFailure() << "waiting for: " << wait_for << "\n--- seen:\n"
                                             << s.transcript();
    s.send(type);
    return ::testing::AssertionSuccess();
}

std::size_t occurrences(std::string_view transcript, std::string_view text, std::size_t from) {
    std::size_t n = 0;
    // Goes on after the end of each match, so overlaps are not counted: "aa" occurs once in "aaa".
    for (std::size_t at = transcript.find(text, from); at != std::string_view::npos;
         at = transcript.find(text, at + text.size()))
        ++n;
    return n;
}

}  // namespace railway::testing
