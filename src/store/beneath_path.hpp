#pragma once
// Where a path beneath a held directory leads for the POSIX *at() calls: a directory
// descriptor and a last name in it. Every directory on the way is opened with O_NOFOLLOW from
// the held descriptor, so no link inside the data directory is followed and a directory
// swapped in under the root's path is never reached.
#include <fcntl.h>

#include <string>
#include <string_view>

namespace railway {

// 0 when below names something beneath a directory in the one way the desk spells it: not
// empty, not absolute, no name on it empty, "." or "..". -EINVAL for any other spelling, so
// that a path cannot climb out, and cannot reach one file by two spellings that are treated
// differently.
[[nodiscard]] int check_below(std::string_view below);

class beneath_path {
  public:
    // below, checked, beneath the directory that dir_fd holds.
    beneath_path(int dir_fd, std::string_view below);
    ~beneath_path();
    beneath_path(const beneath_path&) = delete;
    beneath_path& operator=(const beneath_path&) = delete;

    // 0, or the -errno of a refused spelling or of a directory on the way that could not be
    // opened as one.
    [[nodiscard]] int error() const { return error_; }
    [[nodiscard]] int dir() const { return dir_; }
    [[nodiscard]] const char* name() const { return name_.c_str(); }

  private:
    int error_ = 0;
    int dir_ = AT_FDCWD;
    int owned_ = -1;
    std::string name_;
};

}  // namespace railway
