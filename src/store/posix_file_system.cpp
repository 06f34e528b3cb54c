#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "store/file_system.hpp"

namespace railway {

namespace {
int result(int r) {
    return r < 0 ? -errno : r;
}
long result(long r) {
    return r < 0 ? -errno : r;
}
}  // namespace

int posix_file_system::open(const std::string& path, int flags, int mode) {
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return result(fd);
}

long posix_file_system::read(int fd, std::span<char> into) {
    long n;
    do n = ::read(fd, into.data(), into.size());
    while (n < 0 && errno == EINTR);
    return result(n);
}

long posix_file_system::write(int fd, std::span<const char> bytes) {
    long n;
    do n = ::write(fd, bytes.data(), bytes.size());
    while (n < 0 && errno == EINTR);
    return result(n);
}

int posix_file_system::fsync(int fd) {
    return result(::fsync(fd));
}
int posix_file_system::close(int fd) {
    return result(::close(fd));
}

int posix_file_system::rename(const std::string& from, const std::string& to) {
    return result(std::rename(from.c_str(), to.c_str()));
}

int posix_file_system::link(const std::string& from, const std::string& to) {
    return result(::link(from.c_str(), to.c_str()));
}

int posix_file_system::remove(const std::string& path) {
    return result(::unlink(path.c_str()));
}
int posix_file_system::mkdir(const std::string& path) {
    return result(::mkdir(path.c_str(), 0777));
}

io_result<std::vector<std::string>> posix_file_system::list(const std::string& dir) {
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return failure_of(-errno);
    std::vector<std::string> names;
    // readdir gives nullptr at the end and on an error alike; only errno tells them apart.
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(d.get());
        if (!e) break;
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    if (errno != 0) return io_error(errno);
    return names;
}

int posix_file_system::lock(int fd) {
    return result(::flock(fd, LOCK_EX | LOCK_NB));
}

int unique_file::reset() {
    if (fd_ < 0) return 0;
    const int r = fs_->close(fd_);
    fd_ = -1;
    return r;
}

}  // namespace railway
