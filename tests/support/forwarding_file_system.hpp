#pragma once
// A file system that hands every call to another one. Each file system of the tests and the
// benchmarks stands on one of these and overrides only the calls it changes, so they stack:
// a failing one over the in-memory one, a counting one over the real one.
#include "store/file_system.hpp"

namespace railway::testing {

class forwarding_file_system : public file_system {
  public:
    explicit forwarding_file_system(file_system& inner) : inner_(inner) {}

    int open(const std::string& path, int flags, int mode) override {
        return inner_.open(path, flags, mode);
    }
    long read(int fd, std::span<char> into) override { return inner_.read(fd, into); }
    long write(int fd, std::span<const char> bytes) override { return inner_.write(fd, bytes); }
    int fsync(int fd) override { return inner_.fsync(fd); }
    int close(int fd) override { return inner_.close(fd); }
    int rename(const std::string& from, const std::string& to) override {
        return inner_.rename(from, to);
    }
    int link(const std::string& from, const std::string& to) override {
        return inner_.link(from, to);
    }
    int remove(const std::string& path) override { return inner_.remove(path); }
    int mkdir(const std::string& path) override { return inner_.mkdir(path); }
    io_result<std::vector<std::string>> list(const std::string& dir) override {
        return inner_.list(dir);
    }
    int lock(int fd) override { return inner_.lock(fd); }

    [[nodiscard]] file_system& inner() { return inner_; }

  private:
    file_system& inner_;
};

}  // namespace railway::testing
