#pragma once
// The reservation store on plain text files under one data directory: the PNR counter, the
// twelve train state files and one account file per user. The account files are the record;
// the train files and the counter follow from them and are made to agree at every start.
// One desk at a time per directory. The directory is given as a value, so several stores
// can live side by side (as tests do).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/account_format.hpp"
#include "store/data_dir_layout.hpp"
#include "store/data_dir_lock.hpp"
#include "store/file_ops.hpp"
#include "store/file_system.hpp"
#include "store/invariants.hpp"
#include "store/ledger.hpp"
#include "store/railway_records.hpp"
#include "store/reservation_store.hpp"
#include "store/seat_map.hpp"
#include "store/train_state.hpp"

namespace railway {

class text_store final : public reservation_store {
  public:
    text_store(file_system& fs, std::string root);

    [[nodiscard]] open_report open() override;
    [[nodiscard]] io_result<bool> account_exists(std::string_view user) override;
    [[nodiscard]] create_result create_account(std::string_view user,
                                               std::string_view verifier) override;
    [[nodiscard]] io_result<std::string> verifier_of(std::string_view user) override;
    [[nodiscard]] io_result<std::vector<passenger>> bookings_of(std::string_view user) override;
    [[nodiscard]] io_result<bool> compartment_full(train_id train, compartment cmpt) override;
    [[nodiscard]] booking_result book(const booking_request& r) override;
    [[nodiscard]] cancel_result cancel(std::string_view user, const passenger& listed) override;
    [[nodiscard]] io_result<void> save_at_exit() override;
    [[nodiscard]] std::vector<std::string> check_invariants() override;
    [[nodiscard]] std::string where() const override { return layout_.root(); }
    [[nodiscard]] snapshot_result report_snapshot() override;
    [[nodiscard]] std::optional<std::string> ended_by() const override;

    // The bulk pair, for a copy of the railway between stores.
    //
    // The records of the directory, read under the desks' lock (so that no desk changes them
    // meanwhile and none starts before the store goes) and only when the check finds every
    // rule kept; nothing is made or repaired. The lock is held until the store goes.
    [[nodiscard]] records_result read_records();
    // Nothing when a new directory may be made at the store's path: nothing is there by that
    // name, not even a link. Otherwise why not.
    [[nodiscard]] std::optional<std::string> fresh_refusal();
    // Writes the records as a new directory at the store's path, which a desk then opens with
    // nothing to repair: as a first start writes, under a partial name that is renamed into
    // place once one flush has made every file durable. All or nothing: on any failure, and
    // when stopped says so (asked before each file), what was written is taken away again.
    // progress is told the accounts written after each one.
    [[nodiscard]] copy_result write_records(const railway_records& records,
                                            const copy_progress& progress,
                                            const std::function<bool()>& stopped);
    // The same from accounts given one at a time, each written as it comes.
    [[nodiscard]] copy_result write_records(record_source& accounts, long long next_pnr,
                                            const copy_progress& progress,
                                            const std::function<bool()>& stopped);

  private:
    enum class promotion { promoted, nobody_waiting, failed };

    // An account file with a second name is not read: its bookings would count twice.
    [[nodiscard]] io_result<std::string_view> read_account_text(std::string_view user,
                                                                read_buffer& into);
    [[nodiscard]] io_result<account> read_account(std::string_view user);
    // The operation lock for the operation in hand; false without it.
    [[nodiscard]] operation_lock::held hold_operation();
    // The failure of the write, EFBIG for a file the next start would refuse to read.
    [[nodiscard]] io_result<void> write_account(std::string_view user, const account& a);
    [[nodiscard]] io_result<void> write_account_text(std::string_view user, std::string_view text);
    // Nothing when the booking's line can be appended to the account file as read; otherwise
    // the account with the booking, to be rewritten.
    [[nodiscard]] static std::optional<account> whole_unless_appendable(const appendable_file& file,
                                                                        std::string_view text,
                                                                        const passenger& p);
    // Every write of a file; one whose undo failed leaves the store unsure. While the store
    // may not write, nothing is tried and the failure is ESTALE.
    [[nodiscard]] io_result<void> replace(std::string_view dir, std::string_view name,
                                          std::string_view content);
    // Each write leaves its file clean when it succeeds and dirty when not.
    [[nodiscard]] io_result<void> save_pnr();
    [[nodiscard]] io_result<void> save_train(train_id t);
    // The next PNR, the counter file first holding a block past it; the failure of that
    // file's write when it could not be written.
    [[nodiscard]] io_result<long long> issue_pnr();

    // Once the path names another directory than the locked one, another desk may be using
    // it: nothing more is written, even if the path comes back. Nothing is written either
    // while the store is unsure of what the record holds.
    [[nodiscard]] bool may_write();
    // Before an operation that may write: the store is sure of the record again, having read
    // it anew when a write could not be undone. False when it could not be read.
    [[nodiscard]] bool settled();
    [[nodiscard]] bool reread_record();
    // The state that follows from the record, in place of what the store held.
    void adopt(ledger& l);
    // The record and what the check finds in it: without a desk, under the directory's lock
    // shared; beside a running desk, between two of its operations.
    [[nodiscard]] checked_record read_checked();
    // The first failure among the files, each tried whatever became of the others.
    [[nodiscard]] io_result<void> write_fresh();
    // The PNR counter as its file holds it; false when the file could not be taken as it
    // stands.
    [[nodiscard]] bool load_counter(std::vector<std::string>& notes);
    void mend_torn_lines(const ledger& l, std::vector<std::string>& notes);
    void reconcile(ledger& l, bool counter_read, std::vector<std::string>& notes,
                   worker_pool& pool);
    void give_owed_seats(std::vector<std::string>& notes);

    [[nodiscard]] train_state& state_of(train_id t) { return trains_[index_of(t)]; }
    [[nodiscard]] bool someone_waits(train_id t, compartment c) const;
    // The first entry waiting for the compartment that a promotion serves (its booking still
    // waiting in its passenger's file), with that file as read; the end of the list when
    // nobody is served, and unsure when a file could not be read now.
    struct served {
        std::vector<waitlist>::iterator entry;
        account a;
        std::size_t booking = 0;
        bool unsure = false;
    };
    [[nodiscard]] served first_served(train_id t, compartment c);
    // The entries of a train's list that wait for each compartment (counted by the ledger at
    // a start) are kept beside the list as it changes, so that a booking need not walk a list
    // of a hundred thousand.
    void add_waiting(train_id t, waitlist entry);
    void drop_waiting(train_id t, std::vector<waitlist>::iterator entry);
    // Gives the seat to the first passenger waiting for the compartment, in memory and in
    // that passenger's account file; the train's own file is left to the caller.
    [[nodiscard]] promotion promote(train_id t, compartment c, int seat);
    // A free seat that someone waits for goes to them first.
    [[nodiscard]] promotion offer_free_seat(train_id t, compartment c);

    // The locked root, beneath which every file is reached; one that fails every call (no
    // descriptor) before the lock is taken.
    [[nodiscard]] const held_dir& root_dir() const { return lock_ ? lock_->dir() : unheld_; }

    file_system& fs_;
    data_dir_layout layout_;
    held_dir unheld_;
    std::optional<data_dir_lock> lock_;
    std::optional<operation_lock> operations_;
    bool lost_ = false;
    // A write and its undo both failed: the record may hold the change or not. Until it has
    // been read again the desk writes nothing, so that no seat it may hold is given out.
    bool unsure_ = false;

    std::array<train_state, train_count> trains_{};
    std::array<std::array<int, compartment_count>, train_count> waiting_for_{};
    long long cPNR_ = first_pnr;
    // What the counter file holds, as far as it is known to last: every PNR below it may be
    // issued without writing the file first.
    long long reserved_ = first_pnr;
    seat_map held_;
    // What differs from its file, or may: written at Exit, and rebuilt from the account files
    // by the next start after any other end. A file whose write failed stays dirty, so Exit
    // tries it again.
    bool pnr_dirty_ = false;
    std::array<bool, train_count> train_dirty_{};
};

}  // namespace railway
