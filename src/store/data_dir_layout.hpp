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

// The paths of one data directory: as the operator spelled them for messages and for open_root,
// and beneath the root as the file system takes them from the held root.
class data_dir_layout {
  public:
    explicit data_dir_layout(std::string root);

    // "alice.txt", "trains/t0.txt", "trains/PNRdata.txt" (and trains_dir_name).
    [[nodiscard]] static std::string account_below(std::string_view user);
    [[nodiscard]] static std::string train_below(int index);
    [[nodiscard]] static std::string pnr_below();
    // The directory that holds the root, as the root is spelled, and the root's name in it.
    [[nodiscard]] std::string parent() const;
    [[nodiscard]] std::string name_in_parent() const;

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
