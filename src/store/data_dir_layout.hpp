#pragma once
// The one place that names the data directory's files: the account file of each user and the
// temporary names of a rewrite beside them, the trains folder with the twelve train state files
// and the PNR counter file. The lock is held on the directory itself and needs no file. Every
// reader and writer of the directory (the store, its check, the transfers, tests and bench)
// asks here.
#include <optional>
#include <string>
#include <string_view>

namespace railway {

// Where the data lives, below the working directory.
inline constexpr std::string_view data_dir_name = "railway dbs";
inline constexpr std::string_view trains_dir_name = "trains";
inline constexpr std::string_view pnr_file_name = "PNRdata.txt";
// Every file of the directory ends so; an account file is the user name and this.
inline constexpr std::string_view file_suffix = ".txt";
// The names a rewrite writes to first and keeps the old file under; no user name is this short.
inline constexpr std::string_view temp_file_name = "temp.txt";
inline constexpr std::string_view backup_file_name = "prev.txt";

// "t<index>.txt", the state file of the train at that index.
[[nodiscard]] std::string train_file_name(int index);
// "<user>.txt".
[[nodiscard]] std::string account_file_name(std::string_view user);
// The user whose account file this name is; nothing for any other name.
[[nodiscard]] std::optional<std::string_view> account_of_file(std::string_view file_name);

// A new data directory is written beside where it goes as "<dir><this><pid>" first.
inline constexpr std::string_view partial_dir_infix = ".partial-";

// The paths of one data directory.
class data_dir_layout {
  public:
    explicit data_dir_layout(std::string root);

    [[nodiscard]] const std::string& root() const { return root_; }
    [[nodiscard]] const std::string& trains_dir() const { return trains_dir_; }
    [[nodiscard]] std::string account_path(std::string_view user) const;
    [[nodiscard]] std::string train_path(int index) const;
    [[nodiscard]] std::string pnr_path() const;

  private:
    std::string root_;
    std::string trains_dir_;
};

// The data directory under a working directory.
[[nodiscard]] std::string data_dir_in(std::string_view working_dir);

}  // namespace railway
