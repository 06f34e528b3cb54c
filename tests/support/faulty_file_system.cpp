#include "support/faulty_file_system.hpp"

namespace railway::testing {

std::string_view name_of(fs_call call) {
    static constexpr std::array<std::string_view, all_fs_calls.size()> names = {
        "open", "read", "write", "fsync", "close", "rename",
        "link", "remove", "mkdir", "list", "lock"};
    return names[static_cast<std::size_t>(call)];
}

path_filter anywhere() {
    return {"any path", [](std::string_view) { return true; }};
}

path_filter exactly(std::string path) {
    return {path, [path](std::string_view p) { return p == path; }};
}

path_filter ends_with(std::string tail) {
    return {"..." + tail, [tail](std::string_view p) { return p.ends_with(tail); }};
}

void faulty_file_system::fail(fs_call call, path_filter where, int error) {
    faults_.push_back({call, std::move(where), error, 1, true, false});
}

void faulty_file_system::fail_nth(fs_call call, path_filter where, int nth, int error,
                                  bool persistent) {
    faults_.push_back({call, std::move(where), error, nth, persistent, false});
}

void faulty_file_system::short_write(path_filter where, int error) {
    faults_.push_back({fs_call::write, std::move(where), error, 1, false, true});
}

void faulty_file_system::heal() {
    faults_.clear();
    cut_.clear();
    strikes_ = 0;
}

faulty_file_system::decision faulty_file_system::decide(const fs_event& e) {
    if (recording_) journal_.push_back(e);
    decision d;
    for (fault& f : faults_) {
        if (f.call != e.call || !(f.where.matches(e.path) || f.where.matches(e.second))) continue;
        const int n = ++f.seen;
        if (d.what != verdict::pass) continue;
        if (n == f.nth || (f.persistent && n > f.nth))
            d = {f.short_write ? verdict::cut_short : verdict::fail, f.error};
    }
    if (d.what != verdict::pass) ++strikes_;
    return d;
}

int faulty_file_system::fails(fs_call call, const std::string& path, const std::string& second) {
    const decision d = decide({call, path, second});
    return d.what == verdict::fail ? d.error : 0;
}

std::string faulty_file_system::path_of(int fd) const {
    const auto it = paths_.find(fd);
    return it == paths_.end() ? std::string() : it->second;
}

int faulty_file_system::open(const std::string& path, int flags, int mode) {
    if (const int e = fails(fs_call::open, path)) return -e;
    const int fd = forwarding_file_system::open(path, flags, mode);
    if (fd >= 0) paths_[fd] = path;
    return fd;
}

long faulty_file_system::read(int fd, std::span<char> into) {
    if (const int e = fails(fs_call::read, path_of(fd))) return -e;
    return forwarding_file_system::read(fd, into);
}

long faulty_file_system::write(int fd, std::span<const char> bytes) {
    if (const auto it = cut_.find(fd); it != cut_.end()) {
        const int e = it->second;
        cut_.erase(it);
        return -e;
    }
    const decision d = decide({fs_call::write, path_of(fd), {}});
    if (d.what == verdict::fail) return -d.error;
    if (d.what == verdict::cut_short && bytes.size() >= 2) {
        cut_[fd] = d.error;
        return forwarding_file_system::write(fd, bytes.first(bytes.size() / 2));
    }
    return forwarding_file_system::write(fd, bytes);
}

int faulty_file_system::fsync(int fd) {
    if (const int e = fails(fs_call::fsync, path_of(fd))) return -e;
    return forwarding_file_system::fsync(fd);
}

int faulty_file_system::close(int fd) {
    // The descriptor is released even when the close reports an error, as on Linux.
    const std::string path = path_of(fd);
    paths_.erase(fd);
    cut_.erase(fd);
    const int r = forwarding_file_system::close(fd);
    if (const int e = fails(fs_call::close, path)) return -e;
    return r;
}

int faulty_file_system::rename(const std::string& from, const std::string& to) {
    if (const int e = fails(fs_call::rename, to, from)) return -e;
    return forwarding_file_system::rename(from, to);
}

int faulty_file_system::link(const std::string& from, const std::string& to) {
    if (const int e = fails(fs_call::link, to, from)) return -e;
    return forwarding_file_system::link(from, to);
}

int faulty_file_system::remove(const std::string& path) {
    if (const int e = fails(fs_call::remove, path)) return -e;
    return forwarding_file_system::remove(path);
}

int faulty_file_system::mkdir(const std::string& path) {
    if (const int e = fails(fs_call::mkdir, path)) return -e;
    return forwarding_file_system::mkdir(path);
}

io_result<std::vector<std::string>> faulty_file_system::list(const std::string& dir) {
    if (const int e = fails(fs_call::list, dir)) return io_error(e);
    return forwarding_file_system::list(dir);
}

int faulty_file_system::lock(int fd) {
    if (const int e = fails(fs_call::lock, path_of(fd))) return -e;
    return forwarding_file_system::lock(fd);
}

}  // namespace railway::testing
