/*
 * Measures and tallies file-system calls as they pass through to another file system. The around
 * hook receives an event describing the call and the call itself, runs it once between two clock
 * readings, and files the time under a kind chosen from the event. The event and the result then
 * decide which tallies grow, and the caller gets the result unchanged. Tallies build up in one
 * object until they are reset.
 */
#include "counting_file_system.hpp"

#include <fcntl.h>

#include <chrono>
#include <numeric>

namespace railway::bench {

using testing::fs_call;

const char* call_kind_name(call_kind kind) {
    // Indexed by the enum's value, so the order here must match the order of call_kind.
    static constexpr std::array<const char*, call_kinds> names = {
        "open", "read", "write", "fsync", "close", "names", "other"};
    return names[static_cast<std::size_t>(kind)];
}

double fs_counts::in_calls() const {
    return std::accumulate(seconds.begin(), seconds.end(), 0.0);
}

namespace {

call_kind kind_of(fs_call call) {
    switch (call) {
        case fs_call::open:
        case fs_call::open_root:
            return call_kind::open;
        case fs_call::read:
            return call_kind::read;
        case fs_call::write:
        case fs_call::ftruncate:
            return call_kind::write;
        case fs_call::fsync:
        case fs_call::sync_all:
            return call_kind::fsync;
        case fs_call::close:
            return call_kind::close;
        case fs_call::rename:
        case fs_call::link:
        case fs_call::remove:
        case fs_call::remove_dir:
            return call_kind::names;
        case fs_call::mkdir:
        case fs_call::list:
        case fs_call::lock:
        case fs_call::stat:
        case fs_call::fstat:
        case fs_call::fchmod:
            return call_kind::other;
    }
    return call_kind::other;
}

}  // namespace

long counting_file_system::around(const testing::fs_event& e, testing::pending_call call) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const long result = call();
    const call_kind kind = kind_of(e.call);
    // Time is added even when the call fails, and an ftruncate adds to the write time but not to
    // the bytes written.
    counts_.seconds[static_cast<std::size_t>(kind)] +=
        std::chrono::duration<double>(clock::now() - start).count();
    if (e.call == fs_call::open) {
        // The access mode is a field, not a single bit, so it is masked before comparing. A file
        // opened with O_RDWR counts as a write only, and a directory opened read-only as neither.
        if ((e.flags & O_ACCMODE) != O_RDONLY)
            ++counts_.writes;
        else if ((e.flags & O_DIRECTORY) == 0)
            ++counts_.reads;
    }
    // A negative result would otherwise be subtracted from the byte total.
    if (e.call == fs_call::read && result > 0) counts_.bytes_read += result;
    if (e.call == fs_call::write && result > 0) counts_.bytes_written += result;
    if (e.call == fs_call::fsync || e.call == fs_call::sync_all) ++counts_.fsyncs;
    if (kind == call_kind::names) ++counts_.names;
    return result;
}

}  // namespace railway::bench
