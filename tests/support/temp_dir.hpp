#pragma once
// A fresh directory under /tmp for one test, removed with everything in it afterwards.
#include <filesystem>
#include <string>

namespace railway::testing {

class temp_dir {
  public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// Whole files as strings, for fixtures and for checking what landed on disk.
[[nodiscard]] std::string read_text(const std::filesystem::path& p);
void write_text(const std::filesystem::path& p, const std::string& text);

}  // namespace railway::testing
