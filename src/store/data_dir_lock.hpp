#pragma once
// The one-desk lock, held on the data directory itself: an open descriptor of the directory
// with an exclusive flock on it for the whole run. It needs no file and no inode, works in a
// read-only directory, and cannot be removed apart from the directory. A directory moved,
// removed or copied back under the same name is seen before the next write.
#include <string>

#include "store/file_system.hpp"
#include "store/io_result.hpp"

namespace railway {

class data_dir_lock {
  public:
    // Opens the directory that path names (a link is followed: the operator's choice) and
    // takes its lock without waiting. io_error EWOULDBLOCK when another desk holds it.
    [[nodiscard]] static io_result<data_dir_lock> take(file_system& fs, const std::string& path);

    // Whether the path still names the locked directory (same device and inode). When it does
    // not, another desk may be using what the path names now.
    [[nodiscard]] bool still_names_locked_dir() const;

    [[nodiscard]] int descriptor() const { return dir_.get(); }
    // The locked directory as it was when the lock was taken.
    [[nodiscard]] const file_info& taken() const { return info_; }

  private:
    data_dir_lock(file_system& fs, std::string path, unique_file dir, file_info info)
        : fs_(&fs), path_(std::move(path)), dir_(std::move(dir)), info_(info) {}

    file_system* fs_;
    std::string path_;
    unique_file dir_;
    file_info info_;
};

}  // namespace railway
