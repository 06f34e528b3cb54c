#pragma once
// Every file-system call of the store goes through this interface, so that tests can make a
// call fail or forget what was never made durable, as a full disk or a power loss would.
// A call says what it came to: done (or the descriptor it opened, or the bytes it read or
// wrote), or the errno it failed with.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/beneath_path.hpp"
#include "store/io_result.hpp"

namespace railway {

enum class file_kind { regular, directory, symlink, other };

// An advisory lock on an open file: one exclusive holder or any number of shared ones.
enum class lock_kind { exclusive, shared, released };

struct file_info {
    file_kind kind = file_kind::other;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    // The permission bits.
    unsigned mode = 0;
    // Bytes in a regular file; 0 when not known.
    unsigned long long size = 0;
    // The user that owns it, and how many names it has.
    unsigned owner = 0;
    unsigned long long links = 1;
};

// A directory the file system holds open: its descriptor (from open_root) and the path it was
// opened by. Every other name is given as a path beneath such a directory, in the one spelling
// check_below takes (any other is refused with EINVAL), and is resolved beneath the descriptor
// with no link followed, on the way or at the end: a link in place of a file fails to open
// with ELOOP (ENOTDIR where a directory is wanted, as on the way to a file), and rename, link,
// remove and mkdir act on the link itself. A directory moved away from its path is still the
// one used. The path only says where the directory is: in messages, and to tests that aim a
// fault at a file.
struct held_dir {
    int fd = -1;
    std::string path;
};

class file_system {
  public:
    virtual ~file_system() = default;

    [[nodiscard]] virtual io_result<int> open(const held_dir& at, std::string_view below, int flags,
                                              int mode) = 0;
    [[nodiscard]] virtual io_result<std::size_t> read(int fd, std::span<char> into) = 0;
    [[nodiscard]] virtual io_result<std::size_t> write(int fd, std::span<const char> bytes) = 0;
    [[nodiscard]] virtual io_result<void> fsync(int fd) = 0;
    virtual io_result<void> close(int fd) = 0;
    // Both names beneath the one directory.
    [[nodiscard]] virtual io_result<void> rename(const held_dir& at, std::string_view from,
                                                 std::string_view to) = 0;
    // A second name for a file; fails with EEXIST rather than replace one.
    [[nodiscard]] virtual io_result<void> link(const held_dir& at, std::string_view from,
                                               std::string_view to) = 0;
    [[nodiscard]] virtual io_result<void> remove(const held_dir& at, std::string_view below) = 0;
    [[nodiscard]] virtual io_result<void> mkdir(const held_dir& at, std::string_view below) = 0;
    // Removes an empty directory.
    [[nodiscard]] virtual io_result<void> remove_dir(const held_dir& at,
                                                     std::string_view below) = 0;
    // The names in the held directory itself, without "." and "..".
    [[nodiscard]] virtual io_result<std::vector<std::string>> list(const held_dir& dir) = 0;
    // Takes, changes or gives back the advisory lock of an open file, not waiting (EWOULDBLOCK
    // while another holds it so that it cannot be had); released when the file closes.
    [[nodiscard]] virtual io_result<void> lock(int fd, lock_kind kind) = 0;

    // Opens the directory that path names, as the operator spelled it (a link there is
    // followed: where the data lives is the operator's choice). Gives the descriptor, to be
    // held as a held_dir with the path.
    [[nodiscard]] virtual io_result<int> open_root(const std::string& path) = 0;
    // What the name beneath the directory is, without opening it; a link is reported as a link.
    [[nodiscard]] virtual io_result<file_info> stat(const held_dir& at, std::string_view below) = 0;
    // What a path names as the operator spelled it, a link followed as open_root follows it:
    // whether the path still names the directory that is held.
    [[nodiscard]] virtual io_result<file_info> stat_path(const std::string& path) = 0;
    [[nodiscard]] virtual io_result<file_info> fstat(int fd) = 0;
    [[nodiscard]] virtual io_result<void> fchmod(int fd, unsigned mode) = 0;
    // Cuts an open file back to size bytes: what takes back an append that cannot be kept.
    [[nodiscard]] virtual io_result<void> ftruncate(int fd, unsigned long long size) = 0;
    // Makes everything written on the file system that holds the open file durable at once
    // (syncfs): one flush for many files written without one each.
    [[nodiscard]] virtual io_result<void> sync_all(int fd) = 0;

    // How many threads may open, stat, read and close files through it at the same time, while
    // no other call is made: one, unless the file system is made for more.
    [[nodiscard]] virtual unsigned concurrent_readers() const { return 1; }
};

// Not final: a test may change one call of the real file system and keep the rest.
// Every open is non-blocking, so a FIFO or a device in place of a file opens at once (and
// the reader's fstat refuses it); directories are made 0700 whatever the umask.
class posix_file_system : public file_system {
  public:
    // readers as concurrent_readers() gives it: every call walks from the descriptor it is
    // given and keeps no state, so readers may open, read and close side by side.
    explicit posix_file_system(unsigned readers = 1) : readers_(readers) {}
    io_result<int> open(const held_dir& at, std::string_view below, int flags, int mode) override;
    io_result<std::size_t> read(int fd, std::span<char> into) override;
    io_result<std::size_t> write(int fd, std::span<const char> bytes) override;
    io_result<void> fsync(int fd) override;
    io_result<void> close(int fd) override;
    io_result<void> rename(const held_dir& at, std::string_view from, std::string_view to) override;
    io_result<void> link(const held_dir& at, std::string_view from, std::string_view to) override;
    io_result<void> remove(const held_dir& at, std::string_view below) override;
    io_result<void> mkdir(const held_dir& at, std::string_view below) override;
    io_result<void> remove_dir(const held_dir& at, std::string_view below) override;
    io_result<std::vector<std::string>> list(const held_dir& dir) override;
    io_result<void> lock(int fd, lock_kind kind) override;
    io_result<int> open_root(const std::string& path) override;
    io_result<file_info> stat(const held_dir& at, std::string_view below) override;
    io_result<file_info> stat_path(const std::string& path) override;
    io_result<file_info> fstat(int fd) override;
    io_result<void> fchmod(int fd, unsigned mode) override;
    io_result<void> ftruncate(int fd, unsigned long long size) override;
    io_result<void> sync_all(int fd) override;
    unsigned concurrent_readers() const override { return readers_; }

  private:
    unsigned readers_;
};

// A descriptor a file_system opened, closed when it goes out of scope; or why it could not
// be opened.
class unique_file {
  public:
    unique_file(file_system& fs, const io_result<int>& opened)
        : fs_(&fs), fd_(opened ? *opened : -1), failure_(opened.failure()) {}
    unique_file(const unique_file&) = delete;
    unique_file& operator=(const unique_file&) = delete;
    unique_file(unique_file&& other) noexcept
        : fs_(other.fs_), fd_(other.fd_), failure_(other.failure_) {
        other.fd_ = -1;
    }
    ~unique_file() { (void)reset(); }

    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    [[nodiscard]] int get() const { return fd_; }
    // Why the open failed.
    [[nodiscard]] const io_failure& failure() const { return failure_; }
    // Closes now and reports the result, for writers that must know.
    io_result<void> reset();

  private:
    file_system* fs_;
    int fd_;
    io_failure failure_;
};

}  // namespace railway
