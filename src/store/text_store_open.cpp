// Start-up of the text store: a fresh directory on the first run; otherwise load what the
// state files hold, then make it agree with the account files, which are the record of every
// booking. A stop at any instant (even between two writes of one booking) is made whole here.
#include <algorithm>
#include <memory>
#include <span>

#include "store/data_dir_start.hpp"
#include "store/file_ops.hpp"
#include "store/rule_book.hpp"
#include "store/text_store.hpp"

namespace railway {

namespace {

std::string train_label(int index) {
    return "train " + std::to_string(trains[index].train_no) + " (" + train_file_name(index) + ")";
}

// The lists of the ledger are moved out: nothing else needs them.
train_state derived_state(ledger& l, int index) {
    train_state t;
    for (const compartment c : all_compartments)
        t.seats(c) = std::min(l.confirmed[index][slot_of(c)], compartment_seats);
    t.wt = std::move(l.waiting[index]);
    return t;
}

// The counter must pass every PNR in use; one at the largest value leaves none to issue.
long long needed_counter(const ledger& l) {
    if (l.highest_pnr == pnr_exhausted) return pnr_exhausted;
    return std::max(first_pnr, l.highest_pnr + 1);
}

}  // namespace

open_report text_store::open() {
    open_report report;
    data_dir_start start = start_data_dir(fs_, layout_.root(), layout_.trains_dir());
    report.notes = std::move(start.notes);
    if (!start.lock) {
        report.outcome =
            start.locked_by_other ? open_outcome::locked_by_other : open_outcome::refused;
        report.refusal = std::move(start.refusal);
        return report;
    }
    lock_.emplace(std::move(*start.lock));
    if (start.created) {
        report.outcome = open_outcome::first_run;
        if (!write_fresh()) report.notes.push_back("The new data files could not all be written.");
        return report;
    }
    // The record first: while it cannot be read, nothing is known and nothing is repaired.
    worker_pool pool(fs_.concurrent_readers());
    ledger_builder record;
    const scan_outcome scanned = scan_accounts(fs_, root_dir(), record, pool);
    if (!scanned.ok) {
        report.outcome = open_outcome::refused;
        report.refusal = "Cannot read \"" + scanned.file + "\": " + describe(scanned.why) +
                         ". Nothing was changed.";
        return report;
    }
    // Short lists are put in order and compared on this thread alone: the others end meanwhile.
    if (!record.shares_lists()) pool.let_go();
    const bool counter_read = load_counter(report.notes);
    ledger l = record.finish(pool);
    // The repairs are an operation too: a check beside the desk waits for them.
    const auto repairs = hold_operation();
    if (!repairs) {
        adopt(l);
        report.notes.push_back("Could not lock " + layout_.trains_dir() +
                               "; nothing was repaired and nothing can be booked.");
        return report;
    }
    mend_torn_lines(l, report.notes);
    reconcile(l, counter_read, report.notes, pool);
    give_owed_seats(report.notes);
    return report;
}

void text_store::adopt(ledger& l) {
    held_ = l.held;
    for (int i = 0; i < train_count; ++i) trains_[i] = derived_state(l, i);
    waiting_for_ = l.waiting_for;
    cPNR_ = std::max(cPNR_, needed_counter(l));
}

// What the record holds after a write that could not be undone, read as a start reads it: the
// seats it holds are held again and the files that follow from it are written at Exit.
bool text_store::reread_record() {
    worker_pool pool(fs_.concurrent_readers());
    ledger_builder record;
    if (!scan_accounts(fs_, root_dir(), record, pool).ok) return false;
    ledger l = record.finish(pool);
    adopt(l);
    pnr_dirty_ = true;
    train_dirty_.fill(true);
    unsure_ = false;
    return true;
}

// Nothing older is in the new directory, so no file needs a temporary name: a stop at any
// point leaves files that are missing, empty or whole, and the next start, finding the
// directory there, rebuilds whatever is not whole from the account files (of which there
// are none yet). The names become durable with one flush per directory at the end; the data
// directory's own name was made durable when it was made.
io_result<void> text_store::write_fresh() {
    trains_ = {};
    waiting_for_ = {};
    cPNR_ = reserved_ = first_pnr;
    held_ = {};
    pnr_dirty_ = true;
    train_dirty_.fill(true);
    if (!may_write()) return io_error(ESTALE);
    if (const io_result<void> made = fs_.mkdir(root_dir(), trains_dir_name); !made) return made;
    io_result<void> first_failure;
    const auto tried = [&](const io_result<void>& step) {
        if (first_failure && !step) first_failure = step;
        return step.ok();
    };
    pnr_dirty_ =
        !tried(write_new_file(fs_, root_dir(), data_dir_layout::pnr_below(), format_pnr(cPNR_)));
    const std::string fresh_train = format_train_state({});
    for (int i = 0; i < train_count; ++i)
        train_dirty_[i] =
            !tried(write_new_file(fs_, root_dir(), data_dir_layout::train_below(i), fresh_train));
    const bool named = tried(sync_directory(fs_, root_dir(), trains_dir_name)) &&
                       tried(sync_directory(fs_, root_dir(), {}));
    // Names that may not last are written again, durably, at Exit.
    if (!named) {
        pnr_dirty_ = true;
        train_dirty_.fill(true);
    }
    return first_failure;
}

// A stop while a booking's line was appended, before the user was told, leaves the start of
// that line: taken away, so that the next booking is not appended to it. Nothing that was
// read as a booking is touched.
void text_store::mend_torn_lines(const ledger& l, std::vector<std::string>& notes) {
    for (const auto& [user, whole] : l.torn)
        notes.push_back(write_account_text(user, whole)
                            ? "Removed the unfinished booking line at the end of " +
                                  account_file_name(user) + "."
                            : "Could not remove the unfinished booking line at the end of " +
                                  account_file_name(user) + ".");
}

bool text_store::load_counter(std::vector<std::string>& notes) {
    if (make_directory(fs_, root_dir(), trains_dir_name))
        notes.push_back("The trains folder was missing; made anew.");
    const auto pnr_text = read_file(fs_, root_dir(), data_dir_layout::pnr_below());
    const auto pnr = pnr_text ? parse_pnr(*pnr_text) : std::nullopt;
    cPNR_ = pnr.value_or(first_pnr);
    reserved_ = cPNR_;
    // Readable but not as Exit writes it (a line end, say): rewritten at Exit.
    pnr_dirty_ = !pnr || *pnr_text != format_pnr(*pnr);
    return pnr.has_value();
}

namespace {

// What a start finds in a train file, beside the state that the record gives the train.
enum class train_file_found { as_exit_writes, same_state, differs };

train_file_found compare_train_file(file_system& fs, const held_dir& root, std::string_view below,
                                    const train_state& t, std::span<char> piece) {
    // The file as Exit would write it: the usual case, and the cheap one, compared as it is
    // read, so that the file of a long list is never held whole.
    train_text_match match(t);
    const auto matched = read_file_in_pieces(fs, root, below, piece,
                                             [&](std::string_view p) { return match.take(p); });
    if (!matched) return train_file_found::differs;
    if (*matched && match.whole()) return train_file_found::as_exit_writes;
    read_buffer text;
    const auto read = read_file_into(fs, root, below, text);
    const auto parsed = read ? parse_train_state(*read) : std::nullopt;
    // The same state in other white space: nothing to repair, but not Exit's bytes.
    if (parsed && !parsed->damaged && parsed->state == t) return train_file_found::same_state;
    return train_file_found::differs;
}

}  // namespace

// Each train file is compared with what the record gives; whatever cannot be taken as it
// stands, unreadable included, is rebuilt from the record.
void text_store::reconcile(ledger& l, bool counter_read, std::vector<std::string>& notes,
                           worker_pool& pool) {
    const long long counter = cPNR_;
    adopt(l);
    std::size_t waiting = 0;
    for (const train_state& t : trains_) waiting += t.wt.size();
    // Long lists are compared side by side, each piece of work with a buffer of its own.
    const std::size_t pieces =
        waiting >= lists_shared_from ? std::min<std::size_t>(pool.size(), train_count) : 1;
    std::array<train_file_found, train_count> found{};
    // The pool's last run at a start: its threads end as they finish.
    pool.run_then_let_go(pieces, [&](std::size_t k) {
        constexpr std::size_t piece_size = 128 << 10;
        const auto piece = std::make_unique_for_overwrite<char[]>(piece_size);
        for (std::size_t i = k; i < train_count; i += pieces)
            found[i] = compare_train_file(fs_, root_dir(),
                                          data_dir_layout::train_below(static_cast<int>(i)),
                                          trains_[i], std::span<char>(piece.get(), piece_size));
    });
    for (const train_id t : all_trains) {
        const int i = index_of(t);
        train_dirty_[i] = found[i] != train_file_found::as_exit_writes;
        if (found[i] != train_file_found::differs) continue;
        notes.push_back(save_train(t) ? "Repaired " + train_label(i) + " from the account files."
                                      : "Could not write the repaired " + train_label(i) + ".");
    }
    if (!counter_read || counter < cPNR_) {
        notes.push_back(save_pnr() ? rules::repaired_pnr_counter()
                                   : "Could not write the repaired PNR counter.");
    }
    notes.insert(notes.end(), l.double_seats.begin(), l.double_seats.end());
    notes.insert(notes.end(), l.unknown.begin(), l.unknown.end());
}

// Whatever left a seat free while someone waits for it (a cancellation stopped before its
// promotion, a promotion that could not be written), the first of them gets it now.
void text_store::give_owed_seats(std::vector<std::string>& notes) {
    for (const train_id t : all_trains) {
        const int i = index_of(t);
        bool changed = false;
        for (const compartment c : all_compartments) {
            promotion p = offer_free_seat(t, c);
            for (; p == promotion::promoted; p = offer_free_seat(t, c)) {
                changed = true;
                notes.push_back(rules::gave_owed_seat(trains[i].train_no));
            }
            if (p == promotion::failed)
                notes.push_back("Could not give a free seat on " + train_label(i) +
                                " to the passenger waiting for it; tried again at the next start.");
        }
        if (changed && !save_train(t))
            notes.push_back("Could not write the repaired " + train_label(i) + ".");
    }
}

}  // namespace railway
