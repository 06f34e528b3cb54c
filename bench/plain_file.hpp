#pragma once
// Whole files written and read with plain system calls, without fsync: for scratch data that
// the benchmarks make and put back, where durability is not the point.
#include <string>
#include <string_view>

namespace railway::bench {

// Creates or truncates the file; throws std::runtime_error when it cannot.
void write_plain(const std::string& path, std::string_view content);
// Throws std::runtime_error when the file cannot be read.
[[nodiscard]] std::string read_plain(const std::string& path);
// Creates a directory; throws std::runtime_error when it cannot (also when it exists).
void make_dir(const std::string& path);

}  // namespace railway::bench
