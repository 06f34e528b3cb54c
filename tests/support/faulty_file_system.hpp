#pragma once
// The real file system, with one kind of call made to fail: the Nth call of that kind from
// the moment the fault is armed, once or from then on, with a chosen error.
#include <array>
#include <cerrno>

#include "store/file_system.hpp"

namespace railway::testing {

enum class fs_call {
    open,
    read,
    write,
    fsync,
    close,
    rename,
    link,
    remove,
    mkdir,
    list,
    lock,
    open_root,
    stat,
    fstat,
    fchmod
};
inline constexpr std::size_t fs_call_kinds = 15;

class faulty_file_system final : public file_system {
  public:
    void arm(fs_call call, int nth, bool persistent = false, int error = ENOSPC);
    void disarm() { armed_ = false; }
    // Calls of a kind since the last arm (or since the start).
    [[nodiscard]] int calls(fs_call call) const { return count_[static_cast<std::size_t>(call)]; }
    // Whether the fault has struck at least once.
    [[nodiscard]] bool struck() const { return struck_; }

    int open(const std::string& path, int flags, int mode) override;
    long read(int fd, std::span<char> into) override;
    long write(int fd, std::span<const char> bytes) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int rename(const std::string& from, const std::string& to) override;
    int link(const std::string& from, const std::string& to) override;
    int remove(const std::string& path) override;
    int mkdir(const std::string& path) override;
    io_result<std::vector<std::string>> list(const std::string& dir) override;
    int lock(int fd) override;
    int open_root(const std::string& root) override;
    io_result<file_info> stat(const std::string& path) override;
    io_result<file_info> fstat(int fd) override;
    int fchmod(int fd, unsigned mode) override;

  private:
    // The error to give instead of making the call, or 0 to make it.
    int fault(fs_call call);

    posix_file_system real_;
    std::array<int, fs_call_kinds> count_{};
    bool armed_ = false;
    fs_call call_ = fs_call::open;
    int nth_ = 0;
    bool persistent_ = false;
    int error_ = ENOSPC;
    bool struck_ = false;
};

}  // namespace railway::testing
