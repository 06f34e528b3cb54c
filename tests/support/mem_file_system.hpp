#pragma once
// A file system in memory that knows what has reached the disk. A file's content becomes
// durable only through fsync of a descriptor of that file, and a directory's entries only
// through fsync of that directory (a new directory too is only an entry of its parent), so
// power_loss() finds out every missing fsync. A stopping_file_system over it kills the
// process at a chosen call.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.hpp"

namespace railway::testing {

// A file or a directory; defined with the file system.
struct mem_node;

class mem_file_system final : public file_system {
  public:
    mem_file_system();
    // Copies would share their files; clone() makes a disk of its own.
    mem_file_system(const mem_file_system&) = delete;
    mem_file_system& operator=(const mem_file_system&) = delete;

    // What a descriptor reads and writes is live at once, and durable only after its fsync.
    io_result<int> open(const held_dir& at, std::string_view below, int flags, int mode) override;
    io_result<std::size_t> read(int fd, std::span<char> into) override;
    io_result<std::size_t> write(int fd, std::span<const char> bytes) override;
    io_result<void> close(int fd) override;
    io_result<void> lock(int fd, lock_kind kind) override;

    // What stays at a power loss: a file's content, or a directory's entries, as they were at
    // their last fsync.
    io_result<void> fsync(int fd) override;
    void power_loss();
    // The process has gone: its descriptors are closed, and the disk stays as it is.
    void end_process();

    // A change of names is live at once, and durable once its directory is synced.
    io_result<void> rename(const held_dir& at, std::string_view from, std::string_view to) override;
    io_result<void> link(const held_dir& at, std::string_view from, std::string_view to) override;
    io_result<void> remove(const held_dir& at, std::string_view below) override;
    io_result<void> mkdir(const held_dir& at, std::string_view below) override;
    io_result<void> remove_dir(const held_dir& at, std::string_view below) override;
    io_result<std::vector<std::string>> list(const held_dir& dir) override;

    // What a name is, and the modes a file is made with and given: no links here, so the
    // root is opened as any directory is.
    io_result<int> open_root(const std::string& path) override;
    io_result<file_info> stat(const held_dir& at, std::string_view below) override;
    io_result<file_info> stat_path(const std::string& path) override;
    io_result<file_info> fstat(int fd) override;
    io_result<void> fchmod(int fd, unsigned mode) override;
    // Live at once, durable after an fsync, like a write.
    io_result<void> ftruncate(int fd, unsigned long long size) override;
    // Every file's content and every directory's entries, as they are now, become durable.
    io_result<void> sync_all(int fd) override;

    // The same disk, live and durable, linked names still sharing their file: what a new
    // process finds. No descriptors.
    [[nodiscard]] std::unique_ptr<mem_file_system> clone() const;

    // Every regular file under dir, keyed by its path below dir ("trains/t0.txt").
    [[nodiscard]] std::map<std::string, std::string> dump(std::string_view dir) const;
    // Writes a file, and any directories missing on its path, durably.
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

    // A path from the disk's root, as open_root and stat_path take one; or one beneath a held
    // directory, checked as the real file system checks it.
    [[nodiscard]] place locate(std::string_view path) const;
    [[nodiscard]] place locate(const held_dir& at, std::string_view below) const;
    [[nodiscard]] place walk(node_ptr dir, const std::vector<std::string>& parts) const;
    [[nodiscard]] file_info info_of(const mem_node& n) const;
    [[nodiscard]] descriptor* find(int fd);
    node_ptr root_;
    std::map<int, descriptor> fds_;
    int next_fd_ = 3;
};

}  // namespace railway::testing
