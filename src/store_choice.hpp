#pragma once
// Which store a desk runs on: the text files in the working directory by default, a database
// when the command line or the environment names one; and the moves between the two.
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "store/file_system.hpp"
#include "store/reservation_store.hpp"

namespace railway {

// The option's connection string (an empty one too: libpq then takes everything from its
// environment), else the environment's RAILWAY_DATABASE unless it is empty, else none.
[[nodiscard]] std::optional<std::string> chosen_database(const std::optional<std::string>& option,
                                                         const char* environment);

// Overwrites the passwords of a --database value in the program's own arguments (as other
// database clients do), so that ps and /proc no longer show them to other users. The value
// was copied before.
void wipe_database_passwords(std::span<char*> args);

// A database store for a connection string, the text store of data_dir otherwise.
[[nodiscard]] std::unique_ptr<reservation_store> make_store(
    const std::optional<std::string>& database, file_system& fs, const std::string& data_dir);

enum class transfer_direction { into_database, out_of_database };

// Copies dir into the database or writes the database out as dir. The accounts done out of
// all are shown over one line when out is a terminal; one summary line ends it either way, on
// err when the move failed. Gives the exit status.
[[nodiscard]] int run_transfer(transfer_direction direction, std::string_view conninfo,
                               file_system& fs, const std::string& dir, std::ostream& out,
                               std::ostream& err, bool terminal);

}  // namespace railway
