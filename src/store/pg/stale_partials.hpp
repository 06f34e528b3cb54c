#pragma once
// An export writes DIR.partial-PID and renames it to DIR at the end. One that was killed
// (or lost its machine) leaves the partial directory behind; the next export to DIR takes
// away those whose process is gone.
#include <string>
#include <string_view>

namespace railway::pg {

// The partial directory of this process for an export to dir.
[[nodiscard]] std::string partial_name(const std::string& dir);

// Removes every DIR.partial-PID beside dir whose process no longer runs, that belongs to this
// user and holds only what an export writes; anything else is left as it is.
void remove_stale_partials(const std::string& dir);

}  // namespace railway::pg
