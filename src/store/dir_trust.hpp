#pragma once
// Whose a data directory is. The desk keeps its files only in a directory of the user it runs
// as (as root, one of root's) that nobody else can write: whoever else can write it can put an
// account file of their own in place of anyone's. Several users who share one railway use the
// database store instead.
#include <string>

#include "store/file_system.hpp"

namespace railway {

[[nodiscard]] bool trusted_dir(const file_info& dir);

// The one line that refuses a directory that is not trusted: whose it is and what to do.
[[nodiscard]] std::string untrusted_dir_line(const std::string& path, const file_info& dir);

}  // namespace railway
