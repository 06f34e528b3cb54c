#pragma once
// What a careless operator or another local user may leave in place of a file: a link to a
// file elsewhere, a link to nothing, a FIFO, a socket, a directory, a device.
#include <filesystem>
#include <string>
#include <vector>

namespace railway::testing {

enum class hostile_kind { link_to_file, dangling_link, fifo, socket, directory, device };

struct hostile_name {
    hostile_kind kind;
    const char* label;
};

// Every kind that this machine lets a test make (a device needs the right to make one).
[[nodiscard]] std::vector<hostile_name> hostile_names();

// Puts the thing at path; a link points at outside (for the dangling one, at a name that is
// not there). False when the system refused.
[[nodiscard]] bool make_hostile(hostile_kind kind, const std::filesystem::path& path,
                                const std::filesystem::path& outside);

// The errno a whole-file read gives for each: a link is refused as a link, a directory as a
// directory, the rest as no file to read.
[[nodiscard]] int read_error_of(hostile_kind kind);

// Whether the name holds a regular file, never following a link.
[[nodiscard]] bool holds_regular_file(const std::filesystem::path& path);

// The permission bits of the name, not following a link.
[[nodiscard]] unsigned mode_of(const std::filesystem::path& path);

// Sets the umask for the life of the object.
class scoped_umask {
  public:
    explicit scoped_umask(unsigned mask);
    ~scoped_umask();
    scoped_umask(const scoped_umask&) = delete;
    scoped_umask& operator=(const scoped_umask&) = delete;

  private:
    unsigned old_;
};

}  // namespace railway::testing
