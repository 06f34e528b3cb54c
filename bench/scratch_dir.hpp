#pragma once
// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at the end.
#include <string>

namespace railway::bench {

class scratch_dir {
  public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    // Where a data directory goes inside it.
    [[nodiscard]] std::string data_root() const { return path_ + "/railway dbs"; }

  private:
    std::string path_;
};

}  // namespace railway::bench
