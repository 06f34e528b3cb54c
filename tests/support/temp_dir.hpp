#pragma once
// A fresh directory under $TMPDIR (or /tmp), removed with everything in it afterwards.
#include <filesystem>
#include <string>
#include <string_view>

#include "store/data_dir_layout.hpp"

namespace railway::testing {

class temp_dir {
  public:
    // The prefix names who made it, for whoever finds one left behind.
    explicit temp_dir(std::string_view prefix = "railway-test");
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string str() const { return path_.string(); }
    // Where a data directory goes inside it.
    [[nodiscard]] std::string data_root() const { return data_dir_in(str()); }

  private:
    std::filesystem::path path_;
};

}  // namespace railway::testing
