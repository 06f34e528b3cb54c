#pragma once
// The one check after every step of every fault harness: a new start on what the disk holds,
// as a new process would find it, made on a copy so that the harness's own disk stays as it
// is. The store must open, find none of its rules broken (no PNR twice or past the counter, no
// seat held twice, counters and waiting lists as the bookings say, no free seat while someone
// waits for it), and have lost nothing the user was told was done.
#include <filesystem>
#include <string>
#include <vector>

#include "support/mem_file_system.hpp"
#include "support/told_done.hpp"

namespace railway::testing {

// One line per problem; empty when all is sound.
[[nodiscard]] std::vector<std::string> unsound(const mem_file_system& disk, const std::string& root,
                                               const told_done& told);
// The data directory at root on the real file system.
[[nodiscard]] std::vector<std::string> unsound(const std::filesystem::path& root,
                                               const told_done& told);

// The same as a test expectation, failing with every problem; true when sound.
bool expect_sound(const mem_file_system& disk, const std::string& root, const told_done& told);
bool expect_sound(const std::filesystem::path& root, const told_done& told);

}  // namespace railway::testing
