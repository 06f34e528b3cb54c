#pragma once
// The small data directories of the in-process benchmarks.
#include <cstddef>
#include <string>

#include "data_dir_builder.hpp"

namespace railway::bench {

// One account with three confirmed bookings on three trains, nobody waiting.
inline constexpr std::string_view viewer = "viewer01";
[[nodiscard]] data_dir_builder viewer_scene();

// Train 0 with its 1st and 2nd AC full and a waiting list of `waiting` entries, each of its
// own account: all but the last wait for 2nd AC, the last for 1st AC. The booker holds seat 1
// of 1st AC (booking 1) and seat 1 of 1st NON AC (booking 2), which nobody waits for; so
// cancelling booking 1 promotes the last entry, after every other has been looked at, and
// cancelling booking 2 looks at every entry and promotes nobody.
struct waiting_scene {
    data_dir_builder dir;
    std::string booker;
    std::string last_waiter;
};
[[nodiscard]] waiting_scene make_waiting_scene(std::size_t waiting);

}  // namespace railway::bench
