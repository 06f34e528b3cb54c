/*
 * Calls arrive at around(), which makes them, counts those that change the disk and throws at the
 * chosen count.
 */
#include "support/stopping_file_system.hpp"

#include <fcntl.h>

#include <cerrno>

namespace railway::testing {

namespace {

bool mutating(const fs_event& e) {
    switch (e.call) {
        case fs_call::open:
            return (e.flags & (O_CREAT | O_TRUNC)) != 0;
        case fs_call::write:
        case fs_call::fsync:
        case fs_call::rename:
        case fs_call::link:
        case fs_call::remove:
        case fs_call::mkdir:
        case fs_call::ftruncate:
        case fs_call::remove_dir:
        case fs_call::sync_all:
            return true;
        default:
            return false;
    }
}

}  // namespace

void stopping_file_system::stop_after(long n) {
    calls_ = 0;
    stop_at_ = n;
    stopped_ = false;
}

long stopping_file_system::around(const fs_event& e, pending_call call) {
    if (stopped_) return -EIO;
    const long made = call();
    // Counted only after it was made, so the n-th call has its effect. stopped_ is set before the
    // throw, so that calls made while unwinding already fail.
    if (mutating(e) && ++calls_ == stop_at_) {
        stopped_ = true;
        throw killed{};
    }
    return made;
}

}  // namespace railway::testing
