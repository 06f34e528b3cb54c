#pragma once
// The entries of the working directory, for its listing.
#include <vector>

#include "shell/directory_listing.hpp"

namespace railway {

// Every entry but "." and ".."; nothing when the directory cannot be read.
[[nodiscard]] std::vector<directory_entry> read_working_directory();

}  // namespace railway
