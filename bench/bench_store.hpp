#pragma once
// Built data directories in scratch directories: written only, or also open in a store as
// the desk opens it.
#include <string>
#include <string_view>

#include "data_dir_builder.hpp"
#include "store/text_store.hpp"
#include "support/temp_dir.hpp"

namespace railway::bench {

class written_dir {
  public:
    explicit written_dir(const data_dir_builder& built);

    [[nodiscard]] const std::string& root() const { return root_; }

  private:
    testing::temp_dir dir_{"railway-bench"};
    std::string root_;
};

// Holds the directory's lock while it lives, as a running desk does.
class bench_store {
  public:
    // Throws std::runtime_error when the store finds anything to say or to repair: a built
    // directory must open as it stands.
    bench_store(file_system& fs, const data_dir_builder& built);

    [[nodiscard]] text_store& store() { return store_; }
    [[nodiscard]] const std::string& root() const { return dir_.root(); }
    [[nodiscard]] std::string account_path(std::string_view user) const {
        return data_dir_layout(dir_.root()).account_path(user);
    }

  private:
    written_dir dir_;
    text_store store_;
};

// Opens the store and throws std::runtime_error unless that was a later run with nothing to
// repair.
void open_cleanly(reservation_store& store);

}  // namespace railway::bench
