/*
 * Carries out the store's file operations with Linux system calls and turns each outcome into an
 * io_result. Names are taken relative to a held directory through beneath_path, whose error is
 * returned before any call is made; open_root() and stat_path() take a plain path instead.
 * Failures travel as -errno through result(), and retried() repeats calls that a signal
 * interrupted. unique_file::reset() at the end closes a descriptor through the same interface.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "store/file_system.hpp"

namespace railway {

namespace {

constexpr unsigned private_dir_mode = 0700;

// Must be given the call's result straight away, since another library call in between could
// change errno. A missing file, -1 with ENOENT, becomes -2; results of 0 or more pass unchanged.
int result(int r) {
    return r < 0 ? -errno : r;
}
// What a call that gives 0 or -1 came to.
io_result<void> status(int r) {
    return done_or(result(r));
}
// A descriptor, or the -errno retried() gave.
io_result<int> opened(int r) {
    if (r < 0) return failure_of(r);
    return r;
}

// For calls that give a negative result and set errno. The callable may run several times, so it
// must be one that can be repeated after EINTR; any other error ends the loop and comes back as
// -errno.
template <typename Call>
int retried(Call call) {
    int r;
    do r = call();
    while (r < 0 && errno == EINTR);
    return result(r);
}

// The flags every open adds: never blocking on a FIFO or a device, never taking a terminal,
// never following a link where none may be followed.
int open_flags(int flags) {
    // O_NOFOLLOW covers only the last component of a name: a link there makes the open fail with
    // ELOOP. O_CLOEXEC keeps the descriptor out of programs started later.
    return flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
}

// A FIFO, socket or device matches none of the three tests and keeps the default kind of
// file_info.
file_info info_of(const struct stat& st) {
    file_info info;
    if (S_ISREG(st.st_mode))
        info.kind = file_kind::regular;
    else if (S_ISDIR(st.st_mode))
        info.kind = file_kind::directory;
    else if (S_ISLNK(st.st_mode))
        info.kind = file_kind::symlink;
    info.device = st.st_dev;
    info.inode = st.st_ino;
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type: 0100644
    // becomes 0644.
    info.mode = st.st_mode & 07777;
    info.size = static_cast<unsigned long long>(st.st_size);
    info.owner = st.st_uid;
    info.links = st.st_nlink;
    return info;
}

// The umask may have taken the owner's own bits, the read bit among them, so the directory is
// reached by a descriptor that needs no rights to it: one of O_PATH takes no fchmod, but its
// name under /proc does, and names that very directory, whatever is put in its place since.
// Without /proc, a descriptor opened to read it, which the umask may have made impossible.
void set_private_mode(const beneath_path& at) {
    const int fd = ::openat(at.dir(), at.name(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // chmod follows this /proc link to the directory that fd holds open, so the path is not looked
    // up a second time. fd must stay open until the call is over.
    const bool set = ::chmod(self.c_str(), private_dir_mode) == 0;
    ::close(fd);
    if (set) return;
    const int readable =
        ::openat(at.dir(), at.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (readable < 0) return;
    (void)::fchmod(readable, private_dir_mode);
    ::close(readable);
}

}  // namespace

// The mode matters only when flags ask for a file to be created, and the umask still takes bits
// from it; fchmod() sets a mode exactly.
io_result<int> posix_file_system::open(const held_dir& dir, std::string_view below, int flags,
                                       int mode) {
    const beneath_path at(dir.fd, below);
    if (at.error() != 0) return failure_of(at.error());
    return opened(retried([&] { return ::openat(at.dir(), at.name(), open_flags(flags), mode); }));
}

// May give fewer bytes than the span holds, and 0 at the end of the file, so a caller that wants
// the whole must go on reading.
io_result<std::size_t> posix_file_system::read(int fd, std::span<char> into) {
    long n;
    do n = ::read(fd, into.data(), into.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) return failure_of(-errno);
    return static_cast<std::size_t>(n);
}

// May take only part of the bytes; the caller goes on from the count returned.
io_result<std::size_t> posix_file_system::write(int fd, std::span<const char> bytes) {
    long n;
    do n = ::write(fd, bytes.data(), bytes.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) return failure_of(-errno);
    return static_cast<std::size_t>(n);
}

io_result<void> posix_file_system::fsync(int fd) {
    return status(::fsync(fd));
}

// Not repeated on EINTR: Linux has released the descriptor by then, and a second close could hit
// one that another thread has just been given.
io_result<void> posix_file_system::close(int fd) {
    return status(::close(fd));
}

// Replaces an existing file at the new name in one step, so others see either the old file or the
// new one.
io_result<void> posix_file_system::rename(const held_dir& dir, std::string_view from,
                                          std::string_view to) {
    const beneath_path a(dir.fd, from);
    const beneath_path b(dir.fd, to);
    if (a.error() != 0) return failure_of(a.error());
    if (b.error() != 0) return failure_of(b.error());
    return status(::renameat(a.dir(), a.name(), b.dir(), b.name()));
}

// Unlike rename(), this fails with EEXIST when the new name is taken. The flag 0 means that a
// symbolic link at the old name is linked itself, not followed.
io_result<void> posix_file_system::link(const held_dir& dir, std::string_view from,
                                        std::string_view to) {
    const beneath_path a(dir.fd, from);
    const beneath_path b(dir.fd, to);
    if (a.error() != 0) return failure_of(a.error());
    if (b.error() != 0) return failure_of(b.error());
    return status(::linkat(a.dir(), a.name(), b.dir(), b.name(), 0));
}

// Without AT_REMOVEDIR, unlinkat refuses a directory; remove_dir() passes that flag and in turn
// takes only an empty directory.
io_result<void> posix_file_system::remove(const held_dir& dir, std::string_view below) {
    const beneath_path at(dir.fd, below);
    if (at.error() != 0) return failure_of(at.error());
    return status(::unlinkat(at.dir(), at.name(), 0));
}

io_result<void> posix_file_system::remove_dir(const held_dir& dir, std::string_view below) {
    const beneath_path at(dir.fd, below);
    if (at.error() != 0) return failure_of(at.error());
    return status(::unlinkat(at.dir(), at.name(), AT_REMOVEDIR));
}

// Flushes the whole file system that holds fd, not just that one file.
io_result<void> posix_file_system::sync_all(int fd) {
    return status(::syncfs(fd));
}

io_result<void> posix_file_system::mkdir(const held_dir& dir, std::string_view below) {
    const beneath_path at(dir.fd, below);
    if (at.error() != 0) return failure_of(at.error());
    if (::mkdirat(at.dir(), at.name(), private_dir_mode) != 0) return failure_of(-errno);
    // mkdirat lets the umask take bits from the mode, so it is set again afterwards. The result
    // speaks of the creation alone.
    set_private_mode(at);
    return {};
}

io_result<std::vector<std::string>> posix_file_system::list(const held_dir& dir) {
    // A descriptor of its own: reading the names moves it.
    const int fd = retried(
        [&] { return ::openat(dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK); });
    if (fd < 0) return failure_of(fd);
    // From here the DIR owns fd and closedir closes it. Only when fdopendir fails is fd still ours
    // to close, and errno is saved first because close may change it.
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::fdopendir(fd), ::closedir);
    if (!d) {
        const int error = errno;
        ::close(fd);
        return io_error(error);
    }
    std::vector<std::string> names;
    // readdir gives nullptr at the end and on an error alike; only errno tells them apart.
    for (;;) {
        // Cleared before each readdir, since adding a name to the vector may have left errno set.
        errno = 0;
        const dirent* e = ::readdir(d.get());
        if (!e) break;
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    if (errno != 0) return io_error(errno);
    return names;
}

io_result<void> posix_file_system::lock(int fd, lock_kind kind) {
    const int operation = kind == lock_kind::exclusive ? LOCK_EX
                          : kind == lock_kind::shared  ? LOCK_SH
                                                       : LOCK_UN;
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK and not wait.
    return done_or(retried([&] { return ::flock(fd, operation | LOCK_NB); }));
}

// Has no O_NOFOLLOW, so the path may itself be a symbolic link to the directory.
io_result<int> posix_file_system::open_root(const std::string& path) {
    return opened(retried(
        [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK); }));
}

io_result<file_info> posix_file_system::stat(const held_dir& dir, std::string_view below) {
    const beneath_path at(dir.fd, below);
    if (at.error() != 0) return failure_of(at.error());
    struct stat st;
    // A link is described itself, so the kind can be symlink here; stat_path() follows links and
    // describes what they point to.
    if (::fstatat(at.dir(), at.name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return failure_of(-errno);
    return info_of(st);
}

io_result<file_info> posix_file_system::stat_path(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return failure_of(-errno);
    return info_of(st);
}

io_result<file_info> posix_file_system::fstat(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return io_error(errno);
    return info_of(st);
}

io_result<void> posix_file_system::fchmod(int fd, unsigned mode) {
    return status(::fchmod(fd, static_cast<mode_t>(mode)));
}

io_result<void> posix_file_system::ftruncate(int fd, unsigned long long size) {
    return done_or(retried([&] { return ::ftruncate(fd, static_cast<off_t>(size)); }));
}

io_result<void> unique_file::reset() {
    // An empty holder gives success, so reset() may be called twice. fd_ is cleared even when
    // close fails, so the same number is not closed again, and the error still reaches the caller.
    if (fd_ < 0) return {};
    const io_result<void> r = fs_->close(fd_);
    fd_ = -1;
    return r;
}

}  // namespace railway
