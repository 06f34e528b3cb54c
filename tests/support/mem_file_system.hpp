#pragma once
// A file system in memory that knows what has reached the disk. A file's content becomes
// durable only through fsync of a descriptor of that file, and a directory's entries only
// through fsync of that directory (a new directory too is only an entry of its parent), so
// power_loss() finds out every missing fsync. stop_after() stops the code under test at any
// chosen mutating call, as a killed process would stop.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.hpp"

namespace railway::testing {

// Thrown when the stop strikes. Deliberately not a std::exception: no handler of the code
// under test may take it for an error it can deal with.
struct killed {};

// A file or a directory; defined with the file system.
struct mem_node;

class mem_file_system final : public file_system {
  public:
    mem_file_system();
    ~mem_file_system() override;
    mem_file_system(const mem_file_system&) = delete;
    mem_file_system& operator=(const mem_file_system&) = delete;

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

    // The mutating calls are write, fsync, rename, link, remove, mkdir and an open with
    // O_CREAT or O_TRUNC, whether they succeed or not. The n-th of them from now does its
    // work and then throws killed; n = 0 never stops. After the stop every call fails with
    // -EIO and changes nothing, until end_process() or power_loss().
    void stop_after(long n);
    [[nodiscard]] long mutating_calls() const { return calls_; }
    [[nodiscard]] bool stopped() const { return stopped_; }
    // The process has gone, stopped or not: its descriptors are closed, a stop still to come
    // is called off and calls work again.
    void end_process();
    // Only what was made durable remains; every descriptor is gone.
    void power_loss();

    // The same disk, live and durable, linked names still sharing their file: what a new
    // process finds. No descriptors, no stop to come.
    [[nodiscard]] std::unique_ptr<mem_file_system> clone() const;

    // Every regular file under dir, keyed by its path below dir ("trains/t0.txt").
    [[nodiscard]] std::map<std::string, std::string> dump(std::string_view dir) const;
    // Writes a file, and any directories missing on its path, durably and without counting.
    void put_file(std::string_view path, std::string_view content);

  private:
    using node_ptr = std::shared_ptr<mem_node>;

    struct descriptor {
        node_ptr file;
        std::size_t offset = 0;
        int flags = 0;
    };
    // Where a path leads: its directory and last name, and what that name holds now.
    struct place {
        int error = 0;
        node_ptr parent;  // none for the root itself
        std::string name;
        node_ptr target;  // none when the name is free
    };

    [[nodiscard]] place locate(std::string_view path) const;
    [[nodiscard]] descriptor* find(int fd);
    // Counts a mutating call that has done its work; throws killed if it is the chosen one.
    template <typename result>
    result done(result r);

    int open_now(const std::string& path, int flags, unsigned mode);
    long write_now(int fd, std::span<const char> bytes);
    int fsync_now(int fd);
    int rename_now(const std::string& from, const std::string& to);
    int link_now(const std::string& from, const std::string& to);
    int remove_now(const std::string& path);
    int mkdir_now(const std::string& path);

    node_ptr root_;
    std::map<int, descriptor> fds_;
    int next_fd_ = 3;
    long calls_ = 0;
    long stop_at_ = 0;
    bool stopped_ = false;
};

}  // namespace railway::testing
