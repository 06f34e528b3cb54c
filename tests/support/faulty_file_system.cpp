#include "support/faulty_file_system.hpp"

namespace railway::testing {

void faulty_file_system::arm(fs_call call, int nth, bool persistent, int error) {
    count_ = {};
    armed_ = true;
    call_ = call;
    nth_ = nth;
    persistent_ = persistent;
    error_ = error;
    struck_ = false;
}

int faulty_file_system::fault(fs_call call) {
    const int n = ++count_[static_cast<std::size_t>(call)];
    if (!armed_ || call != call_) return 0;
    if (n == nth_ || (persistent_ && n > nth_)) {
        struck_ = true;
        return error_;
    }
    return 0;
}

int faulty_file_system::open(const std::string& path, int flags, int mode) {
    if (const int e = fault(fs_call::open)) return -e;
    return real_.open(path, flags, mode);
}
long faulty_file_system::read(int fd, std::span<char> into) {
    if (const int e = fault(fs_call::read)) return -e;
    return real_.read(fd, into);
}
long faulty_file_system::write(int fd, std::span<const char> bytes) {
    if (const int e = fault(fs_call::write)) return -e;
    return real_.write(fd, bytes);
}
int faulty_file_system::fsync(int fd) {
    if (const int e = fault(fs_call::fsync)) return -e;
    return real_.fsync(fd);
}
int faulty_file_system::close(int fd) {
    // The descriptor is released even when the close reports an error, as on Linux.
    const int r = real_.close(fd);
    if (const int e = fault(fs_call::close)) return -e;
    return r;
}
int faulty_file_system::rename(const std::string& from, const std::string& to) {
    if (const int e = fault(fs_call::rename)) return -e;
    return real_.rename(from, to);
}
int faulty_file_system::link(const std::string& from, const std::string& to) {
    if (const int e = fault(fs_call::link)) return -e;
    return real_.link(from, to);
}
int faulty_file_system::remove(const std::string& path) {
    if (const int e = fault(fs_call::remove)) return -e;
    return real_.remove(path);
}
int faulty_file_system::mkdir(const std::string& path) {
    if (const int e = fault(fs_call::mkdir)) return -e;
    return real_.mkdir(path);
}
io_result<std::vector<std::string>> faulty_file_system::list(const std::string& dir) {
    if (const int e = fault(fs_call::list)) return io_error(e);
    return real_.list(dir);
}
int faulty_file_system::lock(int fd) {
    if (const int e = fault(fs_call::lock)) return -e;
    return real_.lock(fd);
}
int faulty_file_system::open_root(const std::string& root) {
    if (const int e = fault(fs_call::open_root)) return -e;
    return real_.open_root(root);
}
io_result<file_info> faulty_file_system::stat(const std::string& path) {
    if (const int e = fault(fs_call::stat)) return io_error(e);
    return real_.stat(path);
}
io_result<file_info> faulty_file_system::fstat(int fd) {
    if (const int e = fault(fs_call::fstat)) return io_error(e);
    return real_.fstat(fd);
}
int faulty_file_system::fchmod(int fd, unsigned mode) {
    if (const int e = fault(fs_call::fchmod)) return -e;
    return real_.fchmod(fd, mode);
}

}  // namespace railway::testing
