/*
 * Turns a path into a directory descriptor and a last name, all within the constructor. The path
 * is matched against the held roots; beneath one, the rest is split into names and walked a
 * directory at a time, each opened from the one before. Callers must look at error() first, since
 * a failed walk leaves no name.
 */
#include "store/beneath_path.hpp"

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace railway {

namespace {

const held_root* holder_of(std::span<const held_root> roots, std::string_view path) {
    // The latest first: a root held twice resolves beneath the newer descriptor.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        const std::string_view root = it->path;
        // The slash check keeps a root of /data from claiming /database.
        if (path == root ||
            (path.starts_with(root) && path.size() > root.size() && path[root.size()] == '/'))
            return &*it;
    }
    return nullptr;
}

// The names below the root; ".." would climb out of it and is refused.
bool split(std::string_view rest, std::vector<std::string_view>& parts) {
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.push_back(part);
    }
    return true;
}

}  // namespace

beneath_path::beneath_path(std::span<const held_root> roots, const std::string& path) {
    const held_root* root = holder_of(roots, path);
    if (!root) {
        // dir_ stays AT_FDCWD, so a relative path starts at the working directory.
        name_ = path;
        return;
    }
    confined_ = true;
    walk(root->fd, std::string_view(path).substr(root->path.size()));
}

void beneath_path::walk(int root_fd, std::string_view rest) {
    std::vector<std::string_view> parts;
    if (!split(rest, parts)) {
        error_ = -EXDEV;
        return;
    }
    dir_ = root_fd;
    if (parts.empty()) {
        is_root_ = true;
        name_.assign(1, '.');
        return;
    }
    // The last name is not opened here: for a/b/c the loop opens a and b, and c becomes name_.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string part(parts[i]);
        int fd;
        do
            fd = ::openat(dir_, part.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            error_ = -errno;
            return;
        }
        // The parent is closed only once its child is open. The root's descriptor never enters
        // owned_, so it stays open for its holder.
        if (owned_ >= 0) ::close(owned_);
        owned_ = dir_ = fd;
    }
    name_ = std::string(parts.back());
}

beneath_path::~beneath_path() {
    if (owned_ >= 0) ::close(owned_);
}

}  // namespace railway
