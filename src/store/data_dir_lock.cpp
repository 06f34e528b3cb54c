/*
 * Locks a directory through an open descriptor and later compares what its path names with the
 * identity recorded then.
 */
#include "store/data_dir_lock.hpp"

#include <cerrno>

namespace railway {

io_result<data_dir_lock> data_dir_lock::take(file_system& fs, const std::string& path) {
    unique_file dir(fs, fs.open_root(path));
    if (!dir.valid()) return failure_of(dir.get());
    if (const int locked = fs.lock(dir.get()); locked != 0) return io_error(-locked);
    // Read from the descriptor, not the path, so the record describes the very directory that was
    // locked.
    const auto info = fs.fstat(dir.get());
    if (!info) return info.failure();
    return data_dir_lock(fs, path, std::move(dir), *info);
}

bool data_dir_lock::still_names_locked_dir() const {
    const auto now = fs_->stat(path_);
    return now && now->kind == file_kind::directory && now->device == info_.device &&
           now->inode == info_.inode;
}

}  // namespace railway
