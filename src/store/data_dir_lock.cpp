/*
 * Takes two kinds of lock on open directory descriptors: one on the data directory for a desk's
 * whole run, one on a directory beneath it for a single operation. Both poll with a short sleep
 * until a deadline, since a lock attempt reports EWOULDBLOCK at once. The first also tells a
 * passing check from another desk, and later compares device and inode to see whether its path
 * still leads to the locked directory.
 */
#include "store/data_dir_lock.hpp"

#include <fcntl.h>

#include <cerrno>
#include <thread>

#include "store/dir_trust.hpp"

namespace railway {

namespace {

constexpr std::chrono::milliseconds retry_after{10};

using clock = std::chrono::steady_clock;

}  // namespace

io_result<void> lock_within(file_system& fs, int fd, lock_kind kind,
                            std::chrono::milliseconds limit) {
    // The lock is tried before the time is looked at, so even a limit of zero gets one attempt.
    const auto deadline = clock::now() + limit;
    for (;;) {
        const io_result<void> r = fs.lock(fd, kind);
        // Success and errors other than EWOULDBLOCK return at once; only a busy lock is worth
        // another try.
        if (errno_of(r) != EWOULDBLOCK || clock::now() >= deadline) return r;
        std::this_thread::sleep_for(retry_after);
    }
}

io_result<data_dir_lock> data_dir_lock::take(file_system& fs, const std::string& path) {
    unique_file dir(fs, fs.open_root(path));
    if (!dir.valid()) return dir.failure();
    const auto info = fs.fstat(dir.get());
    if (!info) return info.failure();
    // Not even locked: a lock taken by whoever may not write the directory keeps its owner out.
    if (!trusted_dir(*info)) return io_error(EPERM);
    const auto deadline = clock::now() + wait_for_checks;
    for (;;) {
        const io_result<void> locked = fs.lock(dir.get(), lock_kind::exclusive);
        if (locked) break;
        if (errno_of(locked) != EWOULDBLOCK) return io_error(errno_of(locked));
        // A check holds it shared for a moment; a desk holds it exclusively for its run.
        const bool desk = errno_of(fs.lock(dir.get(), lock_kind::shared)) == EWOULDBLOCK;
        // A refused shared lock means an exclusive holder, so waiting is pointless. A granted one
        // means only checks were in the way, and the next pass asks for the exclusive lock again
        // on the same descriptor.
        if (desk || clock::now() >= deadline) return io_error(EWOULDBLOCK);
        std::this_thread::sleep_for(retry_after);
    }
    return data_dir_lock(fs, path, std::move(dir), *info);
}

bool data_dir_lock::still_names_locked_dir() const {
    // Asked by path, because the descriptor would still reach the directory after a move. A failed
    // stat counts as no.
    const auto now = fs_->stat_path(held_.path);
    return now && now->kind == file_kind::directory && now->device == info_.device &&
           now->inode == info_.inode;
}

std::optional<operation_lock> operation_lock::open(file_system& fs, const held_dir& at,
                                                   std::string_view dir) {
    unique_file d(fs, fs.open(at, dir, O_RDONLY | O_DIRECTORY, 0));
    if (!d.valid()) return std::nullopt;
    return operation_lock(fs, std::move(d));
}

operation_lock::held operation_lock::hold() {
    // Any failure, not just a timeout, gives a null pointer: the result tests false and releases
    // nothing. Otherwise it points at this object, which must stay in place while held.
    const bool taken = lock_within(*fs_, dir_.get(), lock_kind::exclusive, wait_for_checks).ok();
    return held(taken ? this : nullptr);
}

}  // namespace railway
