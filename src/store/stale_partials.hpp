#pragma once
// A new data directory is written as DIR.partial-PID and renamed to DIR at the end. A copy
// that was killed (or lost its machine) leaves the partial directory behind; the next one to
// DIR takes away those whose process is gone.
#include <string>
#include <string_view>

namespace railway {

// The partial directory of this process for an export to dir.
[[nodiscard]] std::string partial_name(const std::string& dir);

// Removes every DIR.partial-PID beside dir whose process no longer runs, that belongs to this
// user and holds only what a data directory holds; anything else is left as it is.
void remove_stale_partials(const std::string& dir);

}  // namespace railway
