#pragma once
// A small tmpfs mounted for one test (a disk that fills up, a file system that turns read-only)
// and unmounted when the test ends, however it ends. Mounting needs root; without it the test
// skips and says so.
#include <string>

namespace railway::testing {

class tmpfs_mount {
  public:
    // Mounts a tmpfs with the options ("size=1m", say) on the directory, which must exist.
    tmpfs_mount(std::string at, const std::string& options);
    ~tmpfs_mount();
    tmpfs_mount(const tmpfs_mount&) = delete;
    tmpfs_mount& operator=(const tmpfs_mount&) = delete;

    // Empty when mounted; otherwise why not, for the skip.
    [[nodiscard]] const std::string& refusal() const { return refusal_; }
    [[nodiscard]] bool remount_read_only();

  private:
    std::string at_;
    std::string refusal_;
};

}  // namespace railway::testing
