#include "counting_file_system.hpp"

#include <fcntl.h>

#include <chrono>
#include <numeric>

namespace railway::bench {

const char* call_kind_name(call_kind kind) {
    static constexpr std::array<const char*, call_kinds> names = {
        "open", "read", "write", "fsync", "close", "names", "other"};
    return names[static_cast<std::size_t>(kind)];
}

double fs_counts::in_calls() const {
    return std::accumulate(seconds.begin(), seconds.end(), 0.0);
}

template <typename Call>
auto counting_file_system::timed(call_kind kind, Call call) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto result = call();
    counts_.seconds[static_cast<std::size_t>(kind)] +=
        std::chrono::duration<double>(clock::now() - start).count();
    return result;
}

int counting_file_system::open(const std::string& path, int flags, int mode) {
    if ((flags & O_ACCMODE) != O_RDONLY)
        ++counts_.writes;
    else if ((flags & O_DIRECTORY) == 0)
        ++counts_.reads;
    return timed(call_kind::open, [&] { return real_.open(path, flags, mode); });
}

long counting_file_system::read(int fd, std::span<char> into) {
    const long n = timed(call_kind::read, [&] { return real_.read(fd, into); });
    if (n > 0) counts_.bytes_read += n;
    return n;
}

long counting_file_system::write(int fd, std::span<const char> bytes) {
    const long n = timed(call_kind::write, [&] { return real_.write(fd, bytes); });
    if (n > 0) counts_.bytes_written += n;
    return n;
}

int counting_file_system::fsync(int fd) {
    ++counts_.fsyncs;
    return timed(call_kind::fsync, [&] { return real_.fsync(fd); });
}

int counting_file_system::close(int fd) {
    return timed(call_kind::close, [&] { return real_.close(fd); });
}

int counting_file_system::rename(const std::string& from, const std::string& to) {
    ++counts_.names;
    return timed(call_kind::names, [&] { return real_.rename(from, to); });
}

int counting_file_system::link(const std::string& from, const std::string& to) {
    ++counts_.names;
    return timed(call_kind::names, [&] { return real_.link(from, to); });
}

int counting_file_system::remove(const std::string& path) {
    ++counts_.names;
    return timed(call_kind::names, [&] { return real_.remove(path); });
}

int counting_file_system::mkdir(const std::string& path) {
    return timed(call_kind::other, [&] { return real_.mkdir(path); });
}

io_result<std::vector<std::string>> counting_file_system::list(const std::string& dir) {
    return timed(call_kind::other, [&] { return real_.list(dir); });
}

int counting_file_system::lock(int fd) {
    return timed(call_kind::other, [&] { return real_.lock(fd); });
}

int counting_file_system::open_root(const std::string& root) {
    return timed(call_kind::open, [&] { return real_.open_root(root); });
}

io_result<file_info> counting_file_system::stat(const std::string& path) {
    return timed(call_kind::other, [&] { return real_.stat(path); });
}

io_result<file_info> counting_file_system::fstat(int fd) {
    return timed(call_kind::other, [&] { return real_.fstat(fd); });
}

int counting_file_system::fchmod(int fd, unsigned mode) {
    return timed(call_kind::other, [&] { return real_.fchmod(fd, mode); });
}

}  // namespace railway::bench
