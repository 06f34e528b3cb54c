/*
 * Moves whole files through write and read in loops, since one call may transfer fewer bytes than
 * asked, and turns failures into exceptions through fail. snapshot_tree uses read_text for regular
 * files, so one that cannot be read ends the whole snapshot with an exception.
 */
#include "support/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace railway::testing {

namespace {

// Uses errno, so it has to be called straight after the failed system call. The message is
// complete before unwinding lets fd_guard close the descriptor.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

// Closes the descriptor when the scope ends.
struct fd_guard {
    int fd;
    ~fd_guard() {
        // A failed open leaves -1 here, and the exception from fail still passes through this
        // destructor.
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

void write_text(const std::filesystem::path& path, std::string_view content) {
    // Private, as the desk makes its files.
    const fd_guard f{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (f.fd < 0) fail("cannot create", path);
    while (!content.empty()) {
        const ssize_t n = ::write(f.fd, content.data(), content.size());
        // Interrupted by a signal before anything was written: the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("cannot write", path);
        // If 6 of 10 bytes were written, the next round starts at the seventh with 4 to go.
        content.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string read_text(const std::filesystem::path& path) {
    const fd_guard f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) fail("cannot open", path);
    std::string text;
    std::array<char, 16384> chunk;
    for (;;) {
        const ssize_t n = ::read(f.fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("cannot read", path);
        // Only a read of 0 means the end; a short one does not. A file of 20000 bytes typically
        // gives 16384, then 3616, then 0.
        if (n == 0) return text;
        // Appended by length, as the chunk has no terminator and the content may hold zero bytes.
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
}

void make_dir(const std::filesystem::path& path) {
    // Private, as the desk makes its directories: a wider one is narrowed with a note.
    if (::mkdir(path.c_str(), 0700) != 0) fail("cannot make directory", path);
}

std::map<std::string, std::string> snapshot_tree(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const auto type = fs::symlink_status(e.path()).type();
        // Keys are relative, such as "sub/a", so trees under different roots can be compared as
        // well.
        names[e.path().lexically_relative(dir).string()] =
            type == fs::file_type::regular
                ? read_text(e.path())
                : "<kind " + std::to_string(static_cast<int>(type)) + ">";
    }
    return names;
}

}  // namespace railway::testing
