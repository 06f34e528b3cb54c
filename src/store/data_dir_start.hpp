#pragma once
// The data directory made ready before anything in it is read: made when it is not there,
// locked, and with the trains directory (when there) checked to be a directory of its own;
// both made private to the owner.
#include <optional>
#include <string>
#include <vector>

#include "store/data_dir_lock.hpp"
#include "store/file_system.hpp"

namespace railway {

struct data_dir_start {
    // Held for the run; none when the desk may not start.
    std::optional<data_dir_lock> lock;
    // The data directory was made now, or held nothing once locked: a first run.
    bool created = false;
    // Without the lock: another desk holds it, or else refusal says why.
    bool locked_by_other = false;
    std::string refusal;
    // One line each, for the start-up notes.
    std::vector<std::string> notes;
};

[[nodiscard]] data_dir_start start_data_dir(file_system& fs, const std::string& root,
                                            const std::string& trains_dir);

// What a desk whose directory was moved or removed while it ran says as it stops.
[[nodiscard]] std::string lost_directory_line(const std::string& root);

}  // namespace railway
