#pragma once
// What the account files say about the trains: the record from which seat counters, waiting
// lists and the PNR counter are derived. Built by reading every account file once.
#include <array>
#include <cstdint>
#include <memory>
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
#include "store/worker_pool.hpp"

namespace railway {

// Sees every account and every booking of the record, the accounts in the order of the
// directory's listing. The files may be read in runs of the listing on several threads, each
// run seen by a visitor of its own, the visitors then joined in the order of their runs: what
// they give is what one visitor would give that saw every file in turn.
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
    // An empty visitor of the same kind, for a run of files; made on the run's thread.
    [[nodiscard]] virtual std::unique_ptr<record_visitor> another() const = 0;
    // What a visitor from another() saw of the files after this one's, as if this one had
    // seen them too; later is not used again.
    virtual void join(record_visitor& later) = 0;
};

// The account that could not be read, when one could not.
struct scan_outcome {
    bool ok = true;
    std::string file;
    io_failure why;
};

// Reads the account file of every valid user name in the directory, on the pool's threads when
// there are many and the file system lets them read side by side. Stops at the first file (or
// the listing) that is there but cannot be read: the record is then not known.
[[nodiscard]] scan_outcome scan_accounts(file_system& fs, const held_dir& root,
                                         record_visitor& visit, worker_pool& pool);

// From about so many waiting bookings on, the lists are sorted and compared on the pool's
// threads, each list by one.
inline constexpr std::size_t lists_shared_from = 100000;

// The counts and lists that follow from the record.
struct ledger {
    std::array<std::array<int, compartment_count>, train_count> confirmed{};
    // Per train, with the compartment each waits for, in PNR order once finish() has run.
    std::array<std::vector<waitlist>, train_count> waiting;
    // How many of each train's list wait for each compartment.
    std::array<std::array<int, compartment_count>, train_count> waiting_for{};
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

class ledger_builder final : public record_visitor {
  public:
    void account(std::string_view /*user*/, std::string_view /*token*/) override {}
    void booking(std::string_view user, const passenger& p) override;
    void unreadable(std::string_view user, std::string_view line) override;
    void torn(std::string_view user, std::string_view whole) override;
    [[nodiscard]] std::unique_ptr<record_visitor> another() const override;
    void join(record_visitor& later) override;
    // Puts the waiting lists in PNR order, the lists shared among the pool's threads; the
    // ledger is complete.
    [[nodiscard]] ledger finish(worker_pool& pool);
    // Whether finish() and the train files' comparison share the lists among the pool's
    // threads: from lists_shared_from waiting bookings on.
    [[nodiscard]] bool shares_lists() const;

  private:
    // A waiting booking as the scan finds it: its passenger an index into names_, so that a
    // million of them are a fraction of the size of the lists they become.
    struct waiting_entry {
        long long PNR;
        std::uint32_t name;
        compartment cmpt;
    };
    // The waiting bookings of one visitor's run of files, per train in the order read; their
    // name indexes count from first_name in names_ once the run is joined.
    struct waiting_run {
        std::array<std::vector<waiting_entry>, train_count> lists;
        std::uint32_t first_name = 0;
        // Per train, kept as the entries come, so that finish() does not pass over a million
        // of them again to learn it: how many wait for each compartment, and the lowest and
        // highest PNR of a list that is not empty.
        std::array<std::array<int, compartment_count>, train_count> waiting_for{};
        std::array<long long, train_count> lowest{};
        std::array<long long, train_count> highest{};
        void add(int train, const waiting_entry& w);
    };
    // A confirmed booking's seat, in the order read. The seats are held once every run is in,
    // so that a seat held twice is said where one visitor reading every file would say it.
    struct seat_taken {
        std::uint8_t train;
        std::uint8_t slot;
        int seat;
    };
    // The account files with lines that hold no booking: how many, and the first.
    struct damaged_file {
        std::string user;
        std::string first;
        std::size_t lines = 0;
    };

    // One train's waiting bookings of every run, in PNR order; the runs' lists are emptied.
    [[nodiscard]] std::vector<waitlist> waiting_list(int train,
                                                     std::vector<waiting_entry>& scratch);
    [[nodiscard]] bool place_by_pnr(int train, std::size_t size, long long lowest,
                                    long long highest, std::vector<waitlist>& list) const;
    void sort_waiting(std::vector<waiting_entry>& list, std::vector<waiting_entry>& scratch) const;
    void hold_seats();
    // How many of the train's waiting bookings wait for each compartment.
    void count_waiting(int train);

    ledger l_;
    std::vector<damaged_file> damaged_;
    std::vector<short_name> names_;
    std::string last_user_;
    // The first is this visitor's own; the others were joined after it.
    std::vector<waiting_run> runs_ = std::vector<waiting_run>(1);
    std::vector<seat_taken> seats_;
};

}  // namespace railway
