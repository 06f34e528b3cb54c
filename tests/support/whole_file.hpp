#pragma once
// Whole files written and read in one call with plain system calls, without fsync: for
// fixtures, for scratch data that benchmarks make and put back, and for checking what landed
// on disk, where durability is not the point.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace railway::testing {

// Creates (private to its owner) or truncates the file; throws std::runtime_error when it
// cannot.
void write_text(const std::filesystem::path& path, std::string_view content);
// Throws std::runtime_error when the file cannot be read.
[[nodiscard]] std::string read_text(const std::filesystem::path& path);
// Creates a directory private to its owner; throws std::runtime_error when it cannot (also
// when it exists).
void make_dir(const std::filesystem::path& path);
// Every name below dir, relative to it, with its content (regular files) or its kind; links
// are not followed. Two snapshots compare equal when nothing below dir changed.
[[nodiscard]] std::map<std::string, std::string> snapshot_tree(const std::filesystem::path& dir);

}  // namespace railway::testing
