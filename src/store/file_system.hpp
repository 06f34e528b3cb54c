#pragma once
// Every file-system call of the store goes through this interface, so that tests can make a
// call fail or forget what was never made durable, as a full disk or a power loss would.
// A call says what it came to: done (or the descriptor it opened, or the bytes it read or
// wrote), or the errno it failed with.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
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

class file_system {
  public:
    virtual ~file_system() = default;

    [[nodiscard]] virtual io_result<int> open(const std::string& path, int flags, int mode) = 0;
    [[nodiscard]] virtual io_result<std::size_t> read(int fd, std::span<char> into) = 0;
    [[nodiscard]] virtual io_result<std::size_t> write(int fd, std::span<const char> bytes) = 0;
    [[nodiscard]] virtual io_result<void> fsync(int fd) = 0;
    virtual io_result<void> close(int fd) = 0;
    [[nodiscard]] virtual io_result<void> rename(const std::string& from,
                                                 const std::string& to) = 0;
    // A second name for a file; fails with EEXIST rather than replace one.
    [[nodiscard]] virtual io_result<void> link(const std::string& from, const std::string& to) = 0;
    [[nodiscard]] virtual io_result<void> remove(const std::string& path) = 0;
    [[nodiscard]] virtual io_result<void> mkdir(const std::string& path) = 0;
    // Removes an empty directory.
    [[nodiscard]] virtual io_result<void> remove_dir(const std::string& path) = 0;
    // The names in a directory, without "." and "..".
    [[nodiscard]] virtual io_result<std::vector<std::string>> list(const std::string& dir) = 0;
    // Takes, changes or gives back the advisory lock of an open file, not waiting (EWOULDBLOCK
    // while another holds it so that it cannot be had); released when the file closes.
    [[nodiscard]] virtual io_result<void> lock(int fd, lock_kind kind) = 0;

    // Opens the directory that root names (a link there is followed: where the data lives is
    // the operator's choice). Until the descriptor is closed, every path below root is
    // resolved beneath that directory and no link below it is followed: a link in place of a
    // file fails to open with ELOOP (ENOTDIR where a directory is wanted, as on the way to
    // a file), and rename, link, remove and mkdir act on the link itself. What follows root's
    // slash is taken in one spelling only (see check_below): any other is refused with EINVAL.
    // Gives the descriptor.
    [[nodiscard]] virtual io_result<int> open_root(const std::string& root) = 0;
    // What the name is, without opening it. A link below a held root is reported as a link;
    // the root itself is looked up by its path, which tells whether the path still names the
    // directory that is held.
    [[nodiscard]] virtual io_result<file_info> stat(const std::string& path) = 0;
    [[nodiscard]] virtual io_result<file_info> fstat(int fd) = 0;
    [[nodiscard]] virtual io_result<void> fchmod(int fd, unsigned mode) = 0;
    // Cuts an open file back to size bytes: what takes back an append that cannot be kept.
    [[nodiscard]] virtual io_result<void> ftruncate(int fd, unsigned long long size) = 0;
    // Makes everything written on the file system that holds the open file durable at once
    // (syncfs): one flush for many files written without one each.
    [[nodiscard]] virtual io_result<void> sync_all(int fd) = 0;
};

// Not final: a test may change one call of the real file system and keep the rest.
// Every open is non-blocking, so a FIFO or a device in place of a file opens at once (and
// the reader's fstat refuses it); directories are made 0700 whatever the umask.
class posix_file_system : public file_system {
  public:
    io_result<int> open(const std::string& path, int flags, int mode) override;
    io_result<std::size_t> read(int fd, std::span<char> into) override;
    io_result<std::size_t> write(int fd, std::span<const char> bytes) override;
    io_result<void> fsync(int fd) override;
    io_result<void> close(int fd) override;
    io_result<void> rename(const std::string& from, const std::string& to) override;
    io_result<void> link(const std::string& from, const std::string& to) override;
    io_result<void> remove(const std::string& path) override;
    io_result<void> mkdir(const std::string& path) override;
    io_result<void> remove_dir(const std::string& path) override;
    io_result<std::vector<std::string>> list(const std::string& dir) override;
    io_result<void> lock(int fd, lock_kind kind) override;
    io_result<int> open_root(const std::string& root) override;
    io_result<file_info> stat(const std::string& path) override;
    io_result<file_info> fstat(int fd) override;
    io_result<void> fchmod(int fd, unsigned mode) override;
    io_result<void> ftruncate(int fd, unsigned long long size) override;
    io_result<void> sync_all(int fd) override;

  private:
    std::vector<held_root> roots_;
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
