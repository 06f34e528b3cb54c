#pragma once
// Whole-file reads and durable writes on a file_system. A write either reaches the disk whole
// or leaves the old file as it was; the callers learn which.
#include <optional>
#include <string>
#include <string_view>

#include "store/create_result.hpp"
#include "store/file_system.hpp"
#include "store/io_result.hpp"

namespace railway {

// Larger files are not ours and are treated as unreadable.
inline constexpr std::size_t max_file_size = 64u << 20;

// Every file the desk writes is its owner's alone, whatever the umask.
inline constexpr unsigned private_file_mode = 0600;

// The whole file; not_found only when the name is not there, io_error (with the errno) when it
// is there and cannot be read, EFBIG past max_file_size. Anything but a regular file is not
// read at all: a link is ELOOP, a directory EISDIR, a FIFO, socket or device ENXIO.
[[nodiscard]] io_result<std::string> read_file(file_system& fs, const std::string& path);
// The same into a buffer the caller keeps, so that reading many files allocates once; the
// size read, the buffer holding exactly the file.
[[nodiscard]] io_result<std::size_t> read_file_into(file_system& fs, const std::string& path,
                                                    std::string& into);

// Writes dir/temp.txt (0600), makes it durable, renames it over dir/name in one step and makes
// the rename durable. False when any step failed; the old content is then what dir/name holds.
[[nodiscard]] bool replace_file(file_system& fs, const std::string& dir, std::string_view name,
                                std::string_view content);

// Creates dir/name with the content only if no such file exists; never empties one that does.
[[nodiscard]] create_result create_exclusive(file_system& fs, const std::string& dir,
                                             std::string_view name, std::string_view content);

// mkdir, and on success the parent flushed so that the new directory survives a power loss.
// Gives mkdir's result.
[[nodiscard]] int make_directory(file_system& fs, const std::string& path);

// Does the file open for reading? An error other than its absence is no answer.
[[nodiscard]] io_result<bool> cfileexists(file_system& fs, const std::string& filename);

// The errno read_file gives for a name that holds something other than a regular file.
[[nodiscard]] int not_regular_error(file_kind kind);

}  // namespace railway
