#pragma once
// Moving the railway between the text files and a database: a data directory copied into an
// empty database, and a database written out as a data directory that a desk on the text
// files opens as it stands. Each is one transaction: all or nothing.
#include <functional>
#include <string>
#include <string_view>

#include "store/file_system.hpp"

namespace railway::pg {

// Accounts done out of all, after each account.
using transfer_progress = std::function<void(int done, int total)>;

struct transfer_result {
    bool ok = false;
    // One line: what was moved, or why nothing was.
    std::string summary;
};

// Copies the data directory (accounts, bookings, waiting lists, the PNR counter) into the
// database, which must hold no railway data; makes the tables when it has none. A directory
// whose derived files disagree with its account files is refused: a desk started on it once
// repairs it.
[[nodiscard]] transfer_result import_directory(std::string_view conninfo, file_system& fs,
                                               const std::string& dir,
                                               const transfer_progress& progress);

// Writes the database out as a new data directory, which must not exist yet.
[[nodiscard]] transfer_result export_directory(std::string_view conninfo, file_system& fs,
                                               const std::string& dir,
                                               const transfer_progress& progress);

}  // namespace railway::pg
