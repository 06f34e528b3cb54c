#pragma once
// The locks of a data directory. The one-desk lock is held on the data directory itself: an
// open descriptor of the directory with an exclusive flock on it for the whole run. It needs
// no file and no inode, works in a read-only directory, and cannot be removed apart from the
// directory. A directory moved, removed or copied back under the same name is seen before the
// next write. A check takes the same lock shared for the moment it reads, so a desk that
// starts meanwhile waits for it rather than take it for another desk.
//
// The operation lock is held on the trains directory by a desk for each operation (its reads
// and its writes), and shared by a check that reads beside a running desk, so that the check
// sees the files only between two operations. No key press is waited for while it is held.
#include <chrono>
#include <optional>
#include <string>

#include "store/file_system.hpp"
#include "store/io_result.hpp"

namespace railway {

// How long a desk waits for checks to end their reading, and a check for a desk's operation
// to end; past that each says so and changes nothing.
inline constexpr std::chrono::milliseconds wait_for_checks{5000};
inline constexpr std::chrono::milliseconds wait_for_operation{2000};

// Tries the lock again until it is had or the time is up: done, or the last try's failure.
[[nodiscard]] io_result<void> lock_within(file_system& fs, int fd, lock_kind kind,
                                          std::chrono::milliseconds limit);

class data_dir_lock {
  public:
    // Opens the directory that path names (a link is followed: the operator's choice) and
    // takes its lock, waiting only for checks. io_error EWOULDBLOCK when another desk holds
    // it, EPERM when the directory is not trusted (see dir_trust.hpp): then it is not locked.
    [[nodiscard]] static io_result<data_dir_lock> take(file_system& fs, const std::string& path);

    // Whether the path still names the locked directory (same device and inode). When it does
    // not, another desk may be using what the path names now.
    [[nodiscard]] bool still_names_locked_dir() const;

    [[nodiscard]] int descriptor() const { return dir_.get(); }
    // The locked directory, for the paths beneath it.
    [[nodiscard]] const held_dir& dir() const { return held_; }
    // The locked directory as it was when the lock was taken.
    [[nodiscard]] const file_info& taken() const { return info_; }

  private:
    data_dir_lock(file_system& fs, std::string path, unique_file dir, file_info info)
        : fs_(&fs), held_{dir.get(), std::move(path)}, dir_(std::move(dir)), info_(info) {}

    file_system* fs_;
    held_dir held_;
    unique_file dir_;
    file_info info_;
};

class operation_lock {
  public:
    // The trains directory beneath the held one, opened to be locked; nothing when it cannot
    // be opened.
    [[nodiscard]] static std::optional<operation_lock> open(file_system& fs, const held_dir& at,
                                                            std::string_view dir);

    // Held until it goes out of scope; false when checks kept the lock past the wait.
    class held {
      public:
        explicit held(operation_lock* lock) : lock_(lock) {}
        held(const held&) = delete;
        held& operator=(const held&) = delete;
        ~held() {
            if (lock_) (void)lock_->fs_->lock(lock_->dir_.get(), lock_kind::released);
        }
        explicit operator bool() const { return lock_ != nullptr; }

      private:
        operation_lock* lock_;
    };
    [[nodiscard]] held hold();

  private:
    operation_lock(file_system& fs, unique_file dir) : fs_(&fs), dir_(std::move(dir)) {}

    file_system* fs_;
    unique_file dir_;
};

}  // namespace railway
