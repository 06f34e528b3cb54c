// Start-up of the text store: a fresh directory on the first run; otherwise load what the
// state files hold, then make it agree with the account files, which are the record of every
// booking. A stop at any instant (even between two writes of one booking) is made whole here.
#include <fcntl.h>

#include <algorithm>

#include "store/data_dir_start.hpp"
#include "store/file_ops.hpp"
#include "store/text_store.hpp"

namespace railway {

namespace {

std::string train_label(int index) {
    return "train " + std::to_string(trains[index].train_no) + " (" + train_file_name(index) + ")";
}

train_state derived_state(const ledger& l, int index) {
    train_state t;
    for (const compartment c : all_compartments)
        t.seats(c) = std::min(l.confirmed[index][slot_of(c)], compartment_seats);
    for (const waiting_booking& w : l.waiting[index])
        t.wt.push_back({w.user, w.PNR, code_of(w.cmpt)});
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
    data_dir_start start = start_data_dir(fs_, root_, trains_dir_);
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
        if (make_directory(fs_, trains_dir_) != 0 || !write_fresh())
            report.notes.push_back("The new data files could not all be written.");
        return report;
    }
    // The record first: while it cannot be read, nothing is known and nothing is repaired.
    ledger_builder record;
    const scan_outcome scanned = scan_accounts(fs_, root_, record);
    if (!scanned.ok) {
        report.outcome = open_outcome::refused;
        report.refusal = "Cannot read \"" + scanned.file + "\": " + describe(scanned.why) +
                         ". Nothing was changed.";
        return report;
    }
    load(report.notes);
    reconcile(record.finish(), report.notes);
    give_owed_seats(report.notes);
    return report;
}

bool text_store::write_fresh() {
    trains_ = {};
    cPNR_ = first_pnr;
    held_ = {};
    return save_all();
}

void text_store::load(std::vector<std::string>& notes) {
    if (make_directory(fs_, trains_dir_) == 0)
        notes.push_back("The trains folder was missing; made anew.");
    const auto pnr_text = read_file(fs_, trains_dir_ + '/' + "PNRdata.txt");
    const auto pnr = pnr_text ? parse_pnr(*pnr_text) : std::nullopt;
    pnr_damaged_ = !pnr;
    cPNR_ = pnr.value_or(first_pnr);
    // Whatever cannot be taken as it stands, unreadable included, is rebuilt from the record.
    for (int i = 0; i < train_count; ++i) {
        const auto text = read_file(fs_, trains_dir_ + '/' + train_file_name(i));
        const auto parsed = text ? parse_train_state(*text) : std::nullopt;
        trains_[i] = parsed ? parsed->state : train_state{};
        train_damaged_[i] = !parsed || parsed->damaged;
    }
}

void text_store::reconcile(const ledger& l, std::vector<std::string>& notes) {
    held_ = l.held;
    for (int i = 0; i < train_count; ++i) {
        train_state derived = derived_state(l, i);
        const bool agrees = derived == trains_[i] && !train_damaged_[i];
        trains_[i] = std::move(derived);
        if (agrees) continue;
        notes.push_back(save_train(train_id{i})
                            ? "Repaired " + train_label(i) + " from the account files."
                            : "Could not write the repaired " + train_label(i) + ".");
    }
    const long long needed = needed_counter(l);
    if (pnr_damaged_ || cPNR_ < needed) {
        cPNR_ = std::max(cPNR_, needed);
        notes.push_back(save_pnr() ? "Repaired the PNR counter from the account files."
                                   : "Could not write the repaired PNR counter.");
    }
    for (const std::string& seat : l.double_seats)
        notes.push_back("Two confirmed bookings hold train, compartment and seat " + seat + ".");
}

// Whatever left a seat free while someone waits for it (a cancellation stopped before its
// promotion, a promotion that could not be written), the first of them gets it now.
void text_store::give_owed_seats(std::vector<std::string>& notes) {
    for (int i = 0; i < train_count; ++i) {
        const train_id t{i};
        bool changed = false;
        for (const compartment c : all_compartments) {
            promotion p = offer_free_seat(t, c);
            for (; p == promotion::promoted; p = offer_free_seat(t, c)) {
                changed = true;
                notes.push_back("Gave a seat freed on train " + std::to_string(trains[i].train_no) +
                                " to the passenger waiting for it.");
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
