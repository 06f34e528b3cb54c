#pragma once
// A new data directory is written as DIR.partial-PID and renamed to DIR at the end. A copy
// that was killed (or lost its machine) leaves the partial directory behind; the next one to
// DIR takes away those whose process is gone.
#include <string>
#include <string_view>

#include "store/file_system.hpp"

namespace railway {

// The partial directory of this process for an export to dir.
[[nodiscard]] std::string partial_name(const std::string& dir);

// Removes every name.partial-PID in the held parent whose process no longer runs, that is a
// directory of this user holding only what a data directory holds: regular files named as its
// files are, and a trains folder of this user holding only such files. Anything else, and
// anything that could not be read whole, is left as it is. No link is followed.
void remove_stale_partials(file_system& fs, const held_dir& parent, std::string_view name);

}  // namespace railway
