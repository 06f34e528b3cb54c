/*
 * Ties a temporary directory's life to an object's, from mkdtemp to recursive removal.
 */
#include "scratch_dir.hpp"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace railway::bench {

scratch_dir::scratch_dir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "railway-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

scratch_dir::~scratch_dir() {
    // Takes a removal error that would otherwise be thrown out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace railway::bench
