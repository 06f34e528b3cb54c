#pragma once
// Where a path leads for the POSIX *at() calls: a directory descriptor and a last name in it.
// Below a held directory every directory on the way is opened with O_NOFOLLOW from the held
// descriptor, so no link inside the data directory is followed and a directory swapped in
// under the root's path is never reached. Other paths go to the system as they are.
#include <fcntl.h>

#include <span>
#include <string>
#include <string_view>

namespace railway {

// A directory held open by its path: names below the path are resolved beneath it.
struct held_root {
    std::string path;
    int fd;
};

// 0 when below names something beneath a directory in the one way the desk spells it: not
// empty, not absolute, no name on it empty, "." or "..". -EINVAL for any other spelling, so
// that a path cannot climb out, and cannot reach one file by two spellings that are treated
// differently.
[[nodiscard]] int check_below(std::string_view below);

class beneath_path {
  public:
    // The path beneath the held root it is below (the latest held, when two are), or the
    // path as it stands when it is below none.
    beneath_path(std::span<const held_root> roots, const std::string& path);
    ~beneath_path();
    beneath_path(const beneath_path&) = delete;
    beneath_path& operator=(const beneath_path&) = delete;

    // 0, or the -errno of a refused spelling or of a directory on the way that could not be
    // opened as one.
    [[nodiscard]] int error() const { return error_; }
    [[nodiscard]] int dir() const { return dir_; }
    [[nodiscard]] const char* name() const { return name_.c_str(); }
    // Below a held root or the root itself: no link may be followed.
    [[nodiscard]] bool confined() const { return confined_; }
    // The held root itself ("." in its descriptor).
    [[nodiscard]] bool is_root() const { return is_root_; }

  private:
    void walk(int dir_fd, std::string_view below);

    int error_ = 0;
    int dir_ = AT_FDCWD;
    int owned_ = -1;
    std::string name_;
    bool confined_ = false;
    bool is_root_ = false;
};

}  // namespace railway
