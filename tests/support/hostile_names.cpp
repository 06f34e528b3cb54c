/*
 * Puts things that are not regular files on the real disk, so that code reading or replacing files
 * can be tried against them. hostile_names() lists the kinds to try, make_hostile() creates one,
 * and read_error_of() gives the errno to expect from reading it. The remaining helpers look at a
 * name without following links, or hold the process umask for a scope.
 */
#include "support/hostile_names.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace railway::testing {

namespace {

bool make_socket(const std::filesystem::path& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string p = path.string();
    // The terminating zero must fit too: with the 108 bytes of Linux, a path of 107 characters
    // passes and one of 108 is refused.
    if (p.size() >= sizeof(addr.sun_path)) return false;
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0) return false;
    // The name stays after the socket is closed; nobody listens on it.
    const bool bound = ::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(s);
    return bound;
}

}  // namespace

bool make_hostile(hostile_kind kind, const std::filesystem::path& path,
                  const std::filesystem::path& outside) {
    const std::string p = path.string();
    switch (kind) {
        case hostile_kind::link_to_file:
            return ::symlink(outside.c_str(), p.c_str()) == 0;
        case hostile_kind::dangling_link:
            // symlink() does not look at its target, so a name that leads nowhere is accepted.
            return ::symlink((outside.string() + ".not-there").c_str(), p.c_str()) == 0;
        case hostile_kind::fifo:
            return ::mkfifo(p.c_str(), 0600) == 0;
        case hostile_kind::socket:
            return make_socket(path);
        case hostile_kind::directory:
            return ::mkdir(p.c_str(), 0700) == 0;
        case hostile_kind::device:
            // The null device: reading it gives nothing, which a reader must not take for an
            // empty file.
            return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    }
    return false;
}

std::vector<hostile_name> hostile_names() {
    std::vector<hostile_name> names = {
        {hostile_kind::link_to_file, "link to a file"},
        {hostile_kind::dangling_link, "dangling link"},
        {hostile_kind::fifo, "FIFO"},
        {hostile_kind::socket, "socket"},
        {hostile_kind::directory, "directory"},
    };
    // Only with the right to make device nodes.
    char probe[] = "/tmp/railway-mknod-XXXXXX";
    // mkdtemp() writes the chosen name over the X's, so probe has to be a writable array. The new
    // directory is empty, so mknod cannot fail because the name is taken.
    if (::mkdtemp(probe)) {
        const std::string node = std::string(probe) + "/null";
        if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
            names.push_back({hostile_kind::device, "device"});
            ::unlink(node.c_str());
        }
        ::rmdir(probe);
    }
    return names;
}

int read_error_of(hostile_kind kind) {
    switch (kind) {
        case hostile_kind::link_to_file:
        case hostile_kind::dangling_link:
            // The link itself is refused, before its target matters, so a dangling one gives ELOOP
            // too and not ENOENT.
            return ELOOP;
        case hostile_kind::directory:
            return EISDIR;
        case hostile_kind::fifo:
        case hostile_kind::socket:
        case hostile_kind::device:
            return ENXIO;
    }
    return 0;
}

bool holds_regular_file(const std::filesystem::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

unsigned mode_of(const std::filesystem::path& path) {
    struct stat st;
    // A missing name gives 0 as well, the same as a file with no permission bits set.
    if (::lstat(path.c_str(), &st) != 0) return 0;
    // Drops the file type but keeps setuid, setgid and sticky: 0100644 becomes 0644.
    return st.st_mode & 07777;
}

// umask() sets the new mask and returns the old one in a single call. The mask belongs to the
// whole process, so other threads see it too, and nested objects must end in reverse order.
scoped_umask::scoped_umask(unsigned mask) : old_(::umask(static_cast<mode_t>(mask))) {}
scoped_umask::~scoped_umask() {
    ::umask(static_cast<mode_t>(old_));
}

}  // namespace railway::testing
