#pragma once
// What the account files say about the trains: the record from which seat counters, waiting
// lists and the PNR counter are derived. Built by reading every account file once.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "catalogue/compartment.hpp"
#include "store/file_system.hpp"
#include "store/io_result.hpp"
#include "store/passenger.hpp"
#include "store/seat_map.hpp"
#include "store/train_state.hpp"

namespace railway {

// Sees every account and every booking of the record, in no particular order of accounts.
class record_visitor {
  public:
    virtual ~record_visitor() = default;
    // Before the account's bookings: its verifier as the file holds it.
    virtual void account(std::string_view user, std::string_view token) = 0;
    virtual void booking(std::string_view user, const passenger& p) = 0;
    // A line of the account's file that holds no booking, as it stands.
    virtual void unreadable(std::string_view user, std::string_view line) = 0;
    // The account's file ends in a line cut short while it was appended (see torn_line);
    // whole is the file without it.
    virtual void torn(std::string_view user, std::string_view whole) = 0;
};

// The account that could not be read, when one could not.
struct scan_outcome {
    bool ok = true;
    std::string file;
    io_failure why;
};

// Reads the account file of every valid user name in the directory. Stops at the first file
// (or the listing) that is there but cannot be read: the record is then not known.
[[nodiscard]] scan_outcome scan_accounts(file_system& fs, const held_dir& root,
                                         record_visitor& visit);

// The counts and lists that follow from the record.
struct ledger {
    std::array<std::array<int, compartment_count>, train_count> confirmed{};
    // Per train, with the compartment each waits for, in PNR order once finish() has run.
    std::array<std::vector<waitlist>, train_count> waiting;
    seat_map held;
    long long highest_pnr = -1;
    // Seats that two confirmed bookings hold, one line each.
    std::vector<std::string> double_seats;
    // What the account files themselves get wrong, one line each: bookings of no train,
    // station, compartment or status the railway has, and account files with lines that hold
    // no booking. Kept as they stand, counted nowhere, and said at every start until someone
    // mends them.
    std::vector<std::string> unknown;
    // Accounts whose file ends in a line cut short, each with the file as it was before.
    std::vector<std::pair<std::string, std::string>> torn;
};

class ledger_builder : public record_visitor {
  public:
    void account(std::string_view /*user*/, std::string_view /*token*/) override {}
    void booking(std::string_view user, const passenger& p) override;
    void unreadable(std::string_view user, std::string_view line) override;
    void torn(std::string_view user, std::string_view whole) override;
    // Puts the waiting lists in PNR order; the ledger is complete.
    [[nodiscard]] ledger finish();

  private:
    // A waiting booking as the scan finds it: its passenger an index into names_, so that a
    // million of them are a fraction of the size of the lists they become.
    struct waiting_entry {
        long long PNR;
        std::uint32_t name;
        compartment cmpt;
    };
    void sort_waiting(std::vector<waiting_entry>& list, std::vector<waiting_entry>& scratch) const;

    // The account files with lines that hold no booking: how many, and the first.
    struct damaged_file {
        std::string user;
        std::string first;
        std::size_t lines = 0;
    };

    ledger l_;
    std::vector<damaged_file> damaged_;
    std::vector<short_name> names_;
    std::string last_user_;
    std::array<std::vector<waiting_entry>, train_count> waiting_;
};

}  // namespace railway
