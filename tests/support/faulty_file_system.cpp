/*
 * Makes chosen calls fail or writes fall short, and passes the rest to the file system beneath. A
 * call arrives in around, which records it with its path and asks strike whether a fault applies.
 * Writes meet the cut-short faults earlier, in write. Paths of descriptors are learned at a
 * successful open and dropped at close.
 */
#include "support/faulty_file_system.hpp"

#include <algorithm>

namespace railway::testing {

path_filter anywhere() {
    return {"any path", [](std::string_view) { return true; }};
}

path_filter exactly(std::string path) {
    return {path, [path](std::string_view p) { return p == path; }};
}

path_filter ends_with(std::string tail) {
    return {"..." + tail, [tail](std::string_view p) { return p.ends_with(tail); }};
}

void faulty_file_system::fail(fs_call call, path_filter where, int error) {
    // An nth of 1 with persistent set strikes from the first match onwards.
    faults_.push_back({call, std::move(where), error, 1, true, false});
}

void faulty_file_system::fail_nth(fs_call call, path_filter where, int nth, int error,
                                  bool persistent) {
    faults_.push_back({call, std::move(where), error, nth, persistent, false});
}

void faulty_file_system::short_write(path_filter where, int error) {
    faults_.push_back({fs_call::write, std::move(where), error, 1, false, true});
}

void faulty_file_system::short_write(path_filter where, std::size_t bytes, int error) {
    faults_.push_back({fs_call::write, std::move(where), error, 1, false, true, bytes});
}

void faulty_file_system::heal() {
    // Also drops errors still owed after a short write. The paths stay, since descriptors open
    // across a heal must still match later faults.
    faults_.clear();
    cut_.clear();
    strikes_ = 0;
}

int faulty_file_system::strike(const fs_record& r, bool short_writes,
                               std::optional<std::size_t>* bytes) {
    int error = 0;
    for (fault& f : faults_) {
        if (f.short_write != short_writes || f.call != r.call) continue;
        // A rename or link matches by either of its names.
        if (!f.where.matches(r.path) && !(!r.second.empty() && f.where.matches(r.second))) continue;
        // The loop goes on after a hit, so that every matching fault counts the call, though only
        // the first to strike gives the error. With nth 3, the third match fails, and later ones
        // only if persistent.
        const int n = ++f.seen;
        if (error == 0 && (n == f.nth || (f.persistent && n > f.nth))) {
            error = f.error;
            if (bytes) *bytes = f.bytes;
        }
    }
    if (error != 0) ++strikes_;
    return error;
}

fs_record faulty_file_system::record_of(const fs_event& e) const {
    if (e.fd < 0) return {e.call, std::string(e.path), std::string(e.second)};
    const auto it = paths_.find(e.fd);
    return {e.call, it == paths_.end() ? std::string() : it->second, {}};
}

io_result<std::size_t> faulty_file_system::write(int fd, std::span<const char> bytes) {
    // The write after a cut one: its error is used up here, and nothing reaches the file beneath.
    if (const auto it = cut_.find(fd); it != cut_.end()) {
        const int e = it->second;
        cut_.erase(it);
        return failure_of(-e);
    }
    // A single byte cannot be cut short and still be partly written, so such a write is not
    // counted either.
    if (bytes.size() >= 2) {
        std::optional<std::size_t> cut_to;
        if (const int e = strike(record_of({fs_call::write, {}, {}, fd}), true, &cut_to)) {
            cut_[fd] = e;
            // Always at least one byte less than given: of 10 bytes, 5 are kept by default, and a
            // wish for 20 is lowered to 9.
            const std::size_t kept = std::min(cut_to.value_or(bytes.size() / 2), bytes.size() - 1);
            return forwarding_file_system::write(fd, bytes.first(kept));
        }
    }
    return forwarding_file_system::write(fd, bytes);
}

long faulty_file_system::around(const fs_event& e, pending_call call) {
    // Taken before the close branch forgets the path, so a fault on close can still be aimed by
    // it.
    const fs_record r = record_of(e);
    if (recording_) journal_.push_back(r);
    if (e.call == fs_call::close) {
        // The descriptor is released even when the close reports an error, as on Linux.
        paths_.erase(e.fd);
        cut_.erase(e.fd);
        const long made = call();
        const int error = strike(r, false);
        return error != 0 ? -error : made;
    }
    // Unlike a close, the failed call is not made at all, so nothing beneath has changed.
    if (const int error = strike(r, false)) return -error;
    const long made = call();
    if ((e.call == fs_call::open || e.call == fs_call::open_root) && made >= 0)
        paths_[static_cast<int>(made)] = r.path;
    return made;
}
}  // namespace railway::testing
