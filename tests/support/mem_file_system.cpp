/*
 * Keeps a file tree in memory in two forms, live and durable, so that a test can cut the power and
 * see what survives. A path is split into names and walked to a place, which carries an error or
 * the parent, the last name and the node found there. Operations change the live form only;
 * fsync() and sync_all() copy it to the durable one, and power_loss() copies it back. Descriptors
 * hold their node directly, so an open file outlives its name.
 */
#include "support/mem_file_system.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace railway::testing {

// One inode. Hard links share it, so its durable content belongs to it, not to a name.
struct mem_node {
    mem_node(bool dir, unsigned m) : is_dir(dir), mode(m) {}

    bool is_dir;
    // Kept as given: there is no umask here.
    unsigned mode;
    std::string data;
    // What power_loss() brings back, as last set by fsync(), sync_all() or put_file().
    std::string durable_data;
    std::map<std::string, std::shared_ptr<mem_node>> entries;
    // Names have a durable form of their own: a synced file whose directory was not synced since
    // it was created is lost with the power.
    std::map<std::string, std::shared_ptr<mem_node>> durable_entries;
};

namespace {

using node_ptr = std::shared_ptr<mem_node>;

// The names of a path from the root; relative paths start at the root too.
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        // ".." is resolved on the names alone and stops at the start, so "/a/../../b" gives just
        // "b", whether or not "a" exists.
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.emplace_back(part);
    }
    return parts;
}

bool inside(std::string_view path, std::string_view dir) {
    const auto p = components(path);
    const auto d = components(dir);
    // Compares whole names, so "ab" is not inside "a", and a path is not inside itself.
    return p.size() > d.size() && std::equal(d.begin(), d.end(), p.begin());
}

// Everything reachable through durable entries goes back to its durable form.
void restore(mem_node& n) {
    if (!n.is_dir) {
        n.data = n.durable_data;
        return;
    }
    // The entries are replaced before the descent, so the walk reaches the nodes that survive and
    // not those known only to the live form.
    n.entries = n.durable_entries;
    for (auto& [name, child] : n.entries) restore(*child);
}

// Everything reachable through live entries takes its live form as its durable one.
void make_durable(mem_node& n) {
    if (!n.is_dir) {
        n.durable_data = n.data;
        return;
    }
    n.durable_entries = n.entries;
    for (auto& [name, child] : n.entries) make_durable(*child);
}

void collect(const mem_node& dir, const std::string& prefix,
             std::map<std::string, std::string>& into) {
    // Only files are put in the map, so an empty directory leaves no trace.
    for (const auto& [name, child] : dir.entries) {
        const std::string path = prefix.empty() ? name : prefix + '/' + name;
        if (child->is_dir)
            collect(*child, path, into);
        else
            into[path] = child->data;
    }
}

node_ptr copy_of(const node_ptr& n, std::map<const mem_node*, node_ptr>& copies) {
    // One copy is made for each original, so hard links, and nodes found in both the live and the
    // durable entries, stay shared in the copy. The reference stays valid while the recursion adds
    // to the map, as std::map does not move its elements.
    node_ptr& copy = copies[n.get()];
    if (copy) return copy;
    // This copy is shallow: its entries still point at the original's children until the loop
    // below replaces them.
    copy = std::make_shared<mem_node>(*n);
    for (auto* entries : {&copy->entries, &copy->durable_entries})
        for (auto& entry : *entries) entry.second = copy_of(entry.second, copies);
    return copy;
}

bool writable(int flags) {
    // The access mode is a field and not a set of separate bits, so it has to be masked out and
    // compared.
    return (flags & O_ACCMODE) != O_RDONLY;
}
bool readable(int flags) {
    return (flags & O_ACCMODE) != O_WRONLY;
}

}  // namespace

mem_file_system::mem_file_system() : root_(std::make_shared<mem_node>(true, 0755)) {}

mem_file_system::place mem_file_system::locate(std::string_view path) const {
    return walk(root_, components(path));
}

mem_file_system::place mem_file_system::locate(const held_dir& at, std::string_view below) const {
    if (const int error = check_below(below); error != 0) return {error, {}, {}, {}};
    const auto held = fds_.find(at.fd);
    if (held == fds_.end()) return {-EBADF, {}, {}, {}};
    if (!held->second.file->is_dir) return {-ENOTDIR, {}, {}, {}};
    // The walk starts from the node the descriptor holds, not from a path, so it still works after
    // the directory was renamed, and ".." cannot climb above it.
    return walk(held->second.file, components(below));
}

mem_file_system::place mem_file_system::walk(node_ptr dir,
                                             const std::vector<std::string>& parts) const {
    place at;
    // No names means the starting directory itself. It is given without a parent, which is how
    // rename() and remove_dir() know that it cannot be moved or removed.
    if (parts.empty()) {
        at.target = dir;
        return at;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const auto it = dir->entries.find(parts[i]);
        if (it == dir->entries.end()) return {-ENOENT, {}, {}, {}};
        if (!it->second->is_dir) return {-ENOTDIR, {}, {}, {}};
        dir = it->second;
    }
    at.parent = dir;
    at.name = parts.back();
    // A missing last name is no error here: the target stays empty and the caller decides whether
    // to create or to fail. Only a missing or wrong directory on the way ends the walk early.
    if (const auto it = dir->entries.find(at.name); it != dir->entries.end())
        at.target = it->second;
    return at;
}

mem_file_system::descriptor* mem_file_system::find(int fd) {
    const auto it = fds_.find(fd);
    return it == fds_.end() ? nullptr : &it->second;
}

void mem_file_system::end_process() {
    // The live tree stays as it is, synced or not, as when a process dies but the machine runs on.
    // Descriptor numbers do not start over.
    fds_.clear();
}

void mem_file_system::power_loss() {
    // Goes back to the last synced state: a rename whose directories were not synced is undone,
    // and unsynced bytes are gone.
    restore(*root_);
    end_process();
}

io_result<int> mem_file_system::open(const held_dir& dir, std::string_view below, int flags,
                                     int mode) {
    const place at = locate(dir, below);
    if (at.error != 0) return failure_of(at.error);
    node_ptr n = at.target;
    if (n) {
        if ((flags & O_CREAT) && (flags & O_EXCL)) return failure_of(-EEXIST);
        if (n->is_dir && (writable(flags) || (flags & O_TRUNC))) return failure_of(-EISDIR);
        if (!n->is_dir && (flags & O_DIRECTORY)) return failure_of(-ENOTDIR);
    } else {
        if (!(flags & O_CREAT)) return failure_of(-ENOENT);
        if (flags & O_DIRECTORY) return failure_of(-EINVAL);
        n = std::make_shared<mem_node>(false, static_cast<unsigned>(mode));
        // An empty target comes only from a walk with at least one name, so the parent is set
        // here. The new name is live only until the directory is synced.
        at.parent->entries[at.name] = n;
    }
    // The durable bytes stay, so a power loss before the next fsync() brings the old content back.
    if ((flags & O_TRUNC) && writable(flags)) n->data.clear();
    fds_[next_fd_] = {n, 0, flags};
    // Numbers are not reused after a close, so a stale descriptor gives EBADF instead of reaching
    // another file.
    return next_fd_++;
}

io_result<std::size_t> mem_file_system::read(int fd, std::span<char> into) {
    descriptor* d = find(fd);
    if (!d || !readable(d->flags)) return failure_of(-EBADF);
    if (d->file->is_dir) return failure_of(-EISDIR);
    const std::string& data = d->file->data;
    // The offset can lie past the end after ftruncate(). Leaving here also keeps the subtraction
    // below from wrapping around.
    if (d->offset >= data.size()) return std::size_t{0};
    const std::size_t n = std::min(into.size(), data.size() - d->offset);
    std::copy_n(data.begin() + static_cast<long>(d->offset), n, into.begin());
    d->offset += n;
    return n;
}

io_result<std::size_t> mem_file_system::write(int fd, std::span<const char> bytes) {
    descriptor* d = find(fd);
    if (!d || !writable(d->flags)) return failure_of(-EBADF);
    // The node is a file: open() refuses to open a directory for writing.
    std::string& data = d->file->data;
    if (d->flags & O_APPEND) d->offset = data.size();
    // A gap before the offset is filled with zero bytes: with 3 bytes of data, an offset of 5 and
    // 2 bytes to write, the size becomes 7 and bytes 3 and 4 are zero.
    if (data.size() < d->offset + bytes.size()) data.resize(d->offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<long>(d->offset));
    d->offset += bytes.size();
    return bytes.size();
}

io_result<void> mem_file_system::fsync(int fd) {
    descriptor* d = find(fd);
    if (!d) return failure_of(-EBADF);
    mem_node& n = *d->file;
    // Syncs this one node and not its parent or children. A new file needs its own fsync() for the
    // bytes and one on its directory for the name.
    if (n.is_dir)
        n.durable_entries = n.entries;
    else
        n.durable_data = n.data;
    return {};
}

io_result<void> mem_file_system::close(int fd) {
    if (fds_.erase(fd) != 1) return failure_of(-EBADF);
    return {};
}

io_result<void> mem_file_system::rename(const held_dir& dir, std::string_view from,
                                        std::string_view to) {
    const place a = locate(dir, from);
    if (a.error != 0) return failure_of(a.error);
    if (!a.target) return failure_of(-ENOENT);
    const place b = locate(dir, to);
    if (b.error != 0) return failure_of(b.error);
    if (!a.parent || !b.parent) return failure_of(-EBUSY);
    // Two names of the same file: as POSIX has it, nothing happens and both names stay.
    if (a.target == b.target) return {};
    // Moving a directory beneath itself would cut it off from the root and leave it in a ring of
    // shared pointers.
    if (a.target->is_dir && inside(to, from)) return failure_of(-EINVAL);
    if (b.target) {
        if (b.target->is_dir && !a.target->is_dir) return failure_of(-EISDIR);
        if (!b.target->is_dir && a.target->is_dir) return failure_of(-ENOTDIR);
        if (b.target->is_dir && !b.target->entries.empty()) return failure_of(-ENOTEMPTY);
    }
    const node_ptr moved = a.target;
    // When the two directories differ, each needs its own fsync(). If only the old one is synced,
    // a power loss leaves the file with neither name.
    a.parent->entries.erase(a.name);
    b.parent->entries[b.name] = moved;
    return {};
}

io_result<void> mem_file_system::link(const held_dir& dir, std::string_view from,
                                      std::string_view to) {
    const place a = locate(dir, from);
    if (a.error != 0) return failure_of(a.error);
    if (!a.target) return failure_of(-ENOENT);
    // Directories get no second name, so the tree has no cycles and the recursive walks come to an
    // end.
    if (a.target->is_dir) return failure_of(-EPERM);
    const place b = locate(dir, to);
    if (b.error != 0) return failure_of(b.error);
    if (b.target) return failure_of(-EEXIST);
    b.parent->entries[b.name] = a.target;
    return {};
}

io_result<void> mem_file_system::remove(const held_dir& dir, std::string_view below) {
    const place at = locate(dir, below);
    if (at.error != 0) return failure_of(at.error);
    if (!at.target) return failure_of(-ENOENT);
    // This also stops the starting directory, so the parent is set below.
    if (at.target->is_dir) return failure_of(-EISDIR);
    // Only the live name goes. Other links and open descriptors keep the node, and the durable
    // name stays until the directory is synced.
    at.parent->entries.erase(at.name);
    return {};
}

io_result<void> mem_file_system::remove_dir(const held_dir& dir, std::string_view below) {
    const place at = locate(dir, below);
    if (at.error != 0) return failure_of(at.error);
    if (!at.target) return failure_of(-ENOENT);
    if (!at.target->is_dir) return failure_of(-ENOTDIR);
    if (!at.parent) return failure_of(-EBUSY);
    if (!at.target->entries.empty()) return failure_of(-ENOTEMPTY);
    at.parent->entries.erase(at.name);
    return {};
}

io_result<void> mem_file_system::sync_all(int fd) {
    // The descriptor only has to be open; the whole tree is synced, whichever node it holds.
    if (!find(fd)) return failure_of(-EBADF);
    make_durable(*root_);
    return {};
}

io_result<void> mem_file_system::mkdir(const held_dir& dir, std::string_view below) {
    const place at = locate(dir, below);
    if (at.error != 0) return failure_of(at.error);
    if (at.target) return failure_of(-EEXIST);
    at.parent->entries[at.name] = std::make_shared<mem_node>(true, 0700);
    return {};
}

io_result<std::vector<std::string>> mem_file_system::list(const held_dir& dir) {
    const descriptor* d = find(dir.fd);
    if (!d) return io_error(EBADF);
    if (!d->file->is_dir) return io_error(ENOTDIR);
    std::vector<std::string> names;
    // The names come out sorted, as the map keeps them, without "." or "..".
    for (const auto& entry : d->file->entries) names.push_back(entry.first);
    return names;
}

io_result<void> mem_file_system::lock(int fd, lock_kind /*kind*/) {
    // No lock is recorded, so two descriptors can both lock the same file without waiting or
    // failing.
    if (!find(fd)) return failure_of(-EBADF);
    return {};
}

// No links here: the root is found as any directory is.
io_result<int> mem_file_system::open_root(const std::string& path) {
    const place at = locate(path);
    if (at.error != 0) return failure_of(at.error);
    if (!at.target) return failure_of(-ENOENT);
    if (!at.target->is_dir) return failure_of(-ENOTDIR);
    fds_[next_fd_] = {at.target, 0, O_RDONLY | O_DIRECTORY};
    return next_fd_++;
}

namespace {
// The names that lead to the node now, in every directory.
unsigned long long names_of(const mem_node& dir, const mem_node& n) {
    unsigned long long names = 0;
    for (const auto& [name, child] : dir.entries) {
        names += child.get() == &n ? 1 : 0;
        if (child->is_dir) names += names_of(*child, n);
    }
    return names;
}
}  // namespace

// The node's address is its inode number: one per file, shared by its links. Everything
// belongs to the user the tests run as.
file_info mem_file_system::info_of(const mem_node& n) const {
    file_info info{n.is_dir ? file_kind::directory : file_kind::regular, 1,
                   reinterpret_cast<std::uintptr_t>(&n), n.mode, n.is_dir ? 0 : n.data.size()};
    info.owner = ::geteuid();
    // A directory reports 2 links however many it holds. A file's links are counted by walking the
    // whole live tree, and one that is open but has no name left still reports 1.
    info.links = n.is_dir ? 2 : std::max<unsigned long long>(names_of(*root_, n), 1);
    return info;
}

io_result<file_info> mem_file_system::stat(const held_dir& dir, std::string_view below) {
    const place at = locate(dir, below);
    if (at.error != 0) return failure_of(at.error);
    if (!at.target) return not_found();
    return info_of(*at.target);
}

io_result<file_info> mem_file_system::stat_path(const std::string& path) {
    const place at = locate(path);
    if (at.error != 0) return failure_of(at.error);
    if (!at.target) return not_found();
    return info_of(*at.target);
}

io_result<file_info> mem_file_system::fstat(int fd) {
    const descriptor* d = find(fd);
    if (!d) return io_error(EBADF);
    return info_of(*d->file);
}

io_result<void> mem_file_system::fchmod(int fd, unsigned mode) {
    descriptor* d = find(fd);
    if (!d) return failure_of(-EBADF);
    // The mode has no durable form, so a change outlasts power_loss() without any sync.
    d->file->mode = mode & 07777;
    return {};
}

io_result<void> mem_file_system::ftruncate(int fd, unsigned long long size) {
    descriptor* d = find(fd);
    if (!d || !writable(d->flags)) return failure_of(-EBADF);
    if (d->file->is_dir) return failure_of(-EISDIR);
    // Growing fills with zero bytes. The offsets of open descriptors are left where they are.
    d->file->data.resize(static_cast<std::size_t>(size));
    return {};
}

std::unique_ptr<mem_file_system> mem_file_system::clone() const {
    auto disk = std::make_unique<mem_file_system>();
    std::map<const mem_node*, node_ptr> copies;
    // Both forms are copied, so the clone can lose its power separately from this one. Open
    // descriptors are not carried over.
    disk->root_ = copy_of(root_, copies);
    return disk;
}

std::map<std::string, std::string> mem_file_system::dump(std::string_view dir) const {
    std::map<std::string, std::string> files;
    const place at = locate(dir);
    if (at.error == 0 && at.target && at.target->is_dir) collect(*at.target, "", files);
    return files;
}

void mem_file_system::put_file(std::string_view path, std::string_view content) {
    const auto parts = components(path);
    if (parts.empty()) return;
    node_ptr dir = root_;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // A missing name gets an empty pointer here, which the next line fills. A file standing
        // where a directory is needed is replaced.
        node_ptr& next = dir->entries[parts[i]];
        if (!next || !next->is_dir) next = std::make_shared<mem_node>(true, 0700);
        dir->durable_entries[parts[i]] = next;
        dir = next;
    }
    auto file = std::make_shared<mem_node>(false, 0600);
    // Set in both forms, as are the names on the way, so the file survives power_loss() without a
    // sync.
    file->data = file->durable_data = std::string(content);
    // The node is always a new one, so descriptors and other links to a file that had this name
    // keep the old content.
    dir->entries[parts.back()] = file;
    dir->durable_entries[parts.back()] = file;
}

}  // namespace railway::testing
