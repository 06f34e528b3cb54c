/*
 * Walks a relative path one directory at a time from a held descriptor, so that the caller's last
 * call needs just a descriptor and a final name. The spelling is checked before anything is
 * opened; a refusal or a failed open leaves its code in error_ and ends the walk.
 */
#include "store/beneath_path.hpp"

#include <unistd.h>

#include <cerrno>

namespace railway {

namespace {

// The first name on the path, and the rest after its slash.
std::string_view first_name(std::string_view& rest) {
    // "trains/t0.txt" gives "trains" and leaves "t0.txt"; without a slash the rest becomes empty,
    // which ends the callers' loops.
    const std::size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    return name;
}

}  // namespace

int check_below(std::string_view below) {
    // A trailing slash has to be caught here: after "trains/" the rest is empty, so the loop would
    // end without seeing the empty last name.
    if (below.empty() || below.ends_with('/')) return -EINVAL;
    while (!below.empty()) {
        const std::string_view name = first_name(below);
        // A leading slash gives an empty first name, so absolute paths are refused here.
        if (name.empty() || name == "." || name == "..") return -EINVAL;
    }
    return 0;
}

beneath_path::beneath_path(int dir_fd, std::string_view below) {
    error_ = check_below(below);
    if (error_ != 0) return;
    dir_ = dir_fd;
    const std::size_t last_slash = below.rfind('/');
    std::string_view on_the_way =
        last_slash == std::string_view::npos ? std::string_view{} : below.substr(0, last_slash);
    while (!on_the_way.empty()) {
        const std::string part(first_name(on_the_way));
        int fd;
        do
            fd = ::openat(dir_, part.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            error_ = -errno;
            return;
        }
        // The old directory is closed only once the next is open beneath it. On the first step
        // owned_ is -1, so the caller's dir_fd stays open.
        if (owned_ >= 0) ::close(owned_);
        owned_ = dir_ = fd;
    }
    name_ = std::string(below.substr(last_slash == std::string_view::npos ? 0 : last_slash + 1));
}

beneath_path::~beneath_path() {
    if (owned_ >= 0) ::close(owned_);
}

}  // namespace railway
