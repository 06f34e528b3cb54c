#pragma once
// The data directory: the PNR counter, the twelve train state files and the account files.
// The only code that reads or writes them; the directory is given as a value, so several
// stores can live side by side (as tests do).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "store/data_dir_lock.hpp"
#include "store/file_ops.hpp"
#include "store/file_system.hpp"
#include "store/passenger.hpp"
#include "store/seat_map.hpp"
#include "store/train_state.hpp"

namespace railway {

inline constexpr long long first_pnr = 1000000000;

struct railway_state {
    std::array<train_state, train_count> trains{};
    long long cPNR = first_pnr;
    seat_map held;
};

enum class open_outcome { first_run, later_run, locked_by_other, refused };

struct open_report {
    open_outcome outcome = open_outcome::later_run;
    // One line, when the start was refused: which directory, and why.
    std::string refusal;
    // One line each: what was missing, damaged or repaired, for the start-up screen.
    std::vector<std::string> notes;
    // Train index and compartment of seats freed by a cancellation that stopped before it
    // could offer them to the waiting list.
    std::vector<std::pair<int, int>> seats_to_offer;
};

class data_store {
  public:
    data_store(file_system& fs, std::string root);

    // Creates the directory with fresh files on the first run; otherwise takes the lock,
    // loads the state and repairs it from the account files.
    [[nodiscard]] open_report open();
    // All thirteen files, the counter first.
    [[nodiscard]] bool save_all();
    [[nodiscard]] bool save_pnr();
    [[nodiscard]] bool save_train(int index);

    [[nodiscard]] std::string account_path(std::string_view user) const;
    [[nodiscard]] bool account_exists(std::string_view user);
    [[nodiscard]] create_result create_account(std::string_view user, std::string_view token);
    [[nodiscard]] std::optional<account> read_account(std::string_view user);
    // Replaces the whole account file in one step.
    [[nodiscard]] bool write_account(std::string_view user, const account& a);

    // The path no longer names the directory that is locked (or none is): nothing is written
    // any more, and the desk stops.
    [[nodiscard]] bool lost_directory() const { return lost_; }

    railway_state state;
    [[nodiscard]] file_system& files() { return fs_; }
    [[nodiscard]] const std::string& root() const { return root_; }

  private:
    [[nodiscard]] bool may_write();
    [[nodiscard]] bool write_fresh();
    void load(std::vector<std::string>& notes);
    void reconcile(open_report& report);

    file_system& fs_;
    std::string root_;
    std::string trains_dir_;
    std::optional<data_dir_lock> lock_;
    bool lost_ = false;
    // What the last load could not take as it stood.
    bool pnr_damaged_ = false;
    std::array<bool, train_count> train_damaged_{};
};

[[nodiscard]] std::string train_file_name(int index);

}  // namespace railway
