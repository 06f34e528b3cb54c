#include "store/data_dir_start.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "store/data_dir_layout.hpp"
#include "store/dir_trust.hpp"
#include "store/file_ops.hpp"

namespace railway {

namespace {

constexpr unsigned others_bits = 077;

std::string quoted(const std::string& path) {
    return '"' + path + '"';
}

std::string cannot_use(const std::string& path, int error) {
    return "Cannot use " + quoted(path) + ": " + std::strerror(error) + ".";
}

// Group and others lose every right; the owner keeps what the owner had, so a directory the
// operator made read-only stays so. Said in a note unless the desk made the directory now.
void make_private(file_system& fs, int dir, const file_info& info, const std::string& path,
                  bool made_now, std::vector<std::string>& notes) {
    if ((info.mode & others_bits) == 0) return;
    const bool narrowed = fs.fchmod(dir, info.mode & 0700).ok();
    if (made_now && narrowed) return;
    notes.push_back((narrowed ? "Narrowed" : "Could not narrow") +
                    std::string(" the permissions of ") + quoted(path) + " to the owner only.");
}

// A trains directory that is there must be a directory, not a link to one elsewhere; one
// that is not there is made by the start that follows.
bool check_trains(file_system& fs, const held_dir& root, const std::string& trains_dir,
                  data_dir_start& start) {
    unique_file dir(fs, fs.open(root, trains_dir_name, O_RDONLY | O_DIRECTORY, 0));
    if (!dir.valid() && dir.failure().kind == io_error_kind::not_found) return true;
    const auto info = dir.valid() ? fs.fstat(dir.get()) : io_result<file_info>(dir.failure());
    if (!info) {
        start.refusal = cannot_use(trains_dir, info.failure().error);
        return false;
    }
    if (!trusted_dir(*info)) {
        start.refusal = untrusted_dir_line(trains_dir, *info);
        return false;
    }
    make_private(fs, dir.get(), *info, trains_dir, false, start.notes);
    return true;
}

// The root made in the directory that holds it, and that directory flushed.
io_result<void> make_root(file_system& fs, const data_dir_layout& layout) {
    const std::string parent_path = layout.parent();
    unique_file parent(fs, fs.open_root(parent_path));
    if (!parent.valid()) return parent.failure();
    return make_directory(fs, {parent.get(), parent_path}, layout.name_in_parent());
}

}  // namespace

data_dir_start start_data_dir(file_system& fs, const std::string& root,
                              const std::string& trains_dir) {
    data_dir_start start;
    const io_result<void> made = make_root(fs, data_dir_layout(root));
    start.created = made.ok();
    auto lock = data_dir_lock::take(fs, root);
    if (!lock) {
        const int error =
            lock.failure().kind == io_error_kind::not_found && errno_of(made) != EEXIST
                ? errno_of(made)
                : lock.failure().error;
        start.locked_by_other = error == EWOULDBLOCK;
        if (start.locked_by_other) return start;
        const auto found = fs.stat_path(root);
        start.refusal = error == EPERM && found && !trusted_dir(*found)
                            ? untrusted_dir_line(root, *found)
                            : cannot_use(root, error != 0 ? error : ENOENT);
        return start;
    }
    make_private(fs, lock->descriptor(), lock->taken(), root, made.ok(), start.notes);
    // Another desk may have made the directory an instant before this one, and then lost the
    // lock to it: a directory that holds nothing once the lock is held is a first start.
    // A trains folder says at once that it is not; only without one is the directory listed.
    if (!start.created) {
        const auto trains = fs.stat(lock->dir(), trains_dir_name);
        if (!trains && trains.failure().kind == io_error_kind::not_found) {
            const auto names = fs.list(lock->dir());
            start.created = names && names->empty();
        }
    }
    if (!start.created && !check_trains(fs, lock->dir(), trains_dir, start)) return start;
    start.lock.emplace(std::move(*lock));
    return start;
}

std::string lost_directory_line(const std::string& root) {
    return "The data directory " + quoted(root) +
           " was moved or removed while the desk ran; nothing more was written.";
}

}  // namespace railway
