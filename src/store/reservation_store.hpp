#pragma once
// The one owner of the changing state of the railway: accounts, bookings, seat counters,
// waiting lists and the PNR counter. Screens reach that state only through these operations
// and never see a file, a file format or a connection. The text files under the data
// directory are one store behind it; a database shared by several desks is another.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "catalogue/compartment.hpp"
#include "store/create_result.hpp"
#include "store/io_result.hpp"
#include "store/passenger.hpp"
#include "store/railway_snapshot.hpp"

namespace railway {

enum class open_outcome {
    first_run,
    later_run,
    // Another desk holds the data; nothing was touched.
    locked_by_other,
    // The state could not be read as it stands; nothing was changed. See refusal.
    refused,
};

struct open_report {
    open_outcome outcome = open_outcome::later_run;
    // One line each: what was missing, damaged or repaired, for the start-up screen.
    std::vector<std::string> notes;
    // One line, when the store was refused: which file or server, and why.
    std::string refusal;
};

// How an operation that changes bookings went.
enum class op_status {
    done,
    // The cancellation is done; the passenger waiting for the freed seat could not be given
    // it now and gets it at the next start.
    done_promotion_pending,
    // Nothing changed.
    failed,
    // Every PNR has been issued; nothing was booked.
    no_pnr_left,
    // The account's file would grow past what a start reads; nothing was booked.
    account_full,
    // A write failed and so did its undo: the change may or may not be in the record.
    unsure,
    // The store could not be reached; nothing changed.
    unreachable,
    // The store was lost after the change was sent and could not be reached again in time to
    // find out: it may or may not have been made.
    unknown,
    // Another desk held what the change needed for longer than the store waits; nothing
    // changed.
    timed_out,
    // The compartment had no seat left and the booking was not to wait; nothing changed.
    full,
};

[[nodiscard]] inline bool succeeded(op_status s) {
    return s == op_status::done || s == op_status::done_promotion_pending;
}

struct booking_request {
    std::string_view user;
    station_id origin;
    station_id dest;
    train_id train;
    compartment cmpt;
    // A full compartment puts the booking on the waiting list; without it, a full compartment
    // books nothing and says so, for the user to choose.
    bool may_wait = true;
};

struct booking_result {
    op_status status = op_status::failed;
    // The booking as recorded: confirmed with its seat, or waiting with seat 0.
    passenger p;
};

struct cancel_result {
    op_status status = op_status::failed;
    passenger cancelled;
};

class reservation_store {
  public:
    virtual ~reservation_store() = default;

    // Makes the store ready on the first run, or loads it and finishes what a stop left half
    // done: every derived count is made to agree with the record and a seat free while
    // someone waits for it goes to the first of them.
    [[nodiscard]] virtual open_report open() = 0;

    [[nodiscard]] virtual io_result<bool> account_exists(std::string_view user) = 0;
    // Never replaces an account that exists.
    [[nodiscard]] virtual create_result create_account(std::string_view user,
                                                       std::string_view verifier) = 0;
    [[nodiscard]] virtual io_result<std::string> verifier_of(std::string_view user) = 0;
    // In the order they were made.
    [[nodiscard]] virtual io_result<std::vector<passenger>> bookings_of(std::string_view user) = 0;

    [[nodiscard]] virtual io_result<bool> compartment_full(train_id train, compartment cmpt) = 0;
    // The lowest free seat of the compartment, or, when it is full, a place at the end of the
    // train's waiting list if the request may wait and nothing (full) if not; a new PNR for
    // each booking made. A seat owed to someone waiting is theirs first.
    [[nodiscard]] virtual booking_result book(const booking_request& r) = 0;
    // Cancels the user's booking as bookings_of listed it (the row the user picked, even where
    // damaged files give two rows one PNR); a freed seat goes at once to the first passenger
    // waiting for that compartment.
    [[nodiscard]] virtual cancel_result cancel(std::string_view user, const passenger& listed) = 0;

    // What Exit writes; a failure when it could not all be written.
    [[nodiscard]] virtual io_result<void> save_at_exit() = 0;

    // Once the store can take no more writes safely (the text files' directory was moved away
    // while the desk ran), the one line that says so; the desk then ends.
    [[nodiscard]] virtual std::optional<std::string> ended_by() const { return std::nullopt; }

    // Every way in which the stored state breaks the rules, one line each; empty when all
    // holds. Reads and changes nothing it does not have to.
    [[nodiscard]] virtual std::vector<std::string> check_invariants() = 0;

    // The seats and waiting lists of every train for a report, read as one state without the
    // desks' lock and changing nothing; the check's lines instead when a rule is broken.
    [[nodiscard]] virtual snapshot_result report_snapshot() = 0;

    // What the store is, for a line to an operator: the data directory, or the database and
    // the server it is on (as last reached), never a password.
    [[nodiscard]] virtual std::string where() const = 0;
};

}  // namespace railway
