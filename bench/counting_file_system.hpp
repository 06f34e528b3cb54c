#pragma once
// The real file system, counting what the store asks of it: files opened for reading and for
// writing, fsyncs and bytes, and the time spent in each kind of call, so a benchmark can say
// what one operation costs in calls and which of them its time goes to.
#include <array>
#include <cstddef>

#include "store/file_system.hpp"

namespace railway::bench {

// The kinds of call whose time is kept apart; names are renames, links and removes.
enum class call_kind { open, read, write, fsync, close, names, other };
inline constexpr std::size_t call_kinds = 7;
[[nodiscard]] const char* call_kind_name(call_kind kind);

struct fs_counts {
    long reads = 0;   // files (not directories) opened for reading
    long writes = 0;  // files opened for writing
    long fsyncs = 0;  // of files and of directories
    long names = 0;   // renames, links and removes
    long long bytes_read = 0;
    long long bytes_written = 0;
    std::array<double, call_kinds> seconds{};  // spent inside the calls of each kind

    [[nodiscard]] double in(call_kind kind) const {
        return seconds[static_cast<std::size_t>(kind)];
    }
    [[nodiscard]] double in_calls() const;
};

class counting_file_system final : public file_system {
  public:
    [[nodiscard]] const fs_counts& counts() const { return counts_; }
    void reset() { counts_ = {}; }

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
    // Runs the call and adds its time to its kind; returns its result.
    template <typename Call>
    auto timed(call_kind kind, Call call);

    posix_file_system real_;
    fs_counts counts_;
};

}  // namespace railway::bench
