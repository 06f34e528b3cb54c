/*
 * Ties a directory on disk to the life of one object, with mkdtemp choosing a name not yet in use.
 */
#include "support/temp_dir.hpp"

#include <stdlib.h>

#include <stdexcept>

namespace railway::testing {

temp_dir::temp_dir(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in pattern, so path_ can be set only afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temp_dir::~temp_dir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace railway::testing
