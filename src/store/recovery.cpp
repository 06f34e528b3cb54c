// Start-up of a data directory that exists: load what the state files hold, then make it
// agree with the account files, which are the record of every booking. A stop at any instant
// (even between two writes of one booking) is made whole here.
#include <algorithm>
#include <array>

#include "store/data_store.hpp"
#include "store/ledger.hpp"

namespace railway {

namespace {

std::string train_label(int index) {
    return "train " + std::to_string(trains[index].train_no) + " (" + train_file_name(index) + ")";
}

train_state derived_state(const ledger& l, int index) {
    train_state t;
    for (int cmpt = 1; cmpt <= compartment_count; ++cmpt)
        *t.seats(cmpt) = std::min(l.confirmed[index][cmpt - 1], compartment_seats);
    for (const waiting_booking& w : l.waiting[index]) t.wt.push_back({w.user, w.PNR, w.cmpt});
    return t;
}

// A stored counter above the account files is what a cancellation leaves when it stops before
// its promotion: the seat it freed is still owed to the first passenger waiting for it.
void find_owed_seats(const train_state& stored, const train_state& derived, int index,
                     std::vector<std::pair<int, int>>& owed) {
    for (int cmpt = 1; cmpt <= compartment_count; ++cmpt) {
        const bool freed =
            *stored.seats(cmpt) > *derived.seats(cmpt) && *derived.seats(cmpt) < compartment_seats;
        const bool waited_for = std::any_of(derived.wt.begin(), derived.wt.end(),
                                            [&](const waitlist& w) { return w.cmpt == cmpt; });
        if (freed && waited_for) owed.emplace_back(index, cmpt);
    }
}

}  // namespace

void data_store::load(std::vector<std::string>& notes) {
    if (make_directory(fs_, trains_dir_) == 0)
        notes.push_back("The trains folder was missing; made anew.");
    state = railway_state{};
    const auto pnr_text = read_file(fs_, trains_dir_ + "/PNRdata.txt");
    const auto pnr = pnr_text ? parse_pnr(*pnr_text) : std::nullopt;
    if (pnr)
        state.cPNR = *pnr;
    else
        pnr_damaged_ = true;
    for (int i = 0; i < train_count; ++i) {
        const auto text = read_file(fs_, trains_dir_ + '/' + train_file_name(i));
        const auto parsed = text ? parse_train_state(*text) : std::nullopt;
        if (parsed) state.trains[i] = parsed->state;
        train_damaged_[i] = !parsed || parsed->damaged;
    }
}

void data_store::reconcile(open_report& report) {
    std::vector<std::string>& notes = report.notes;
    const ledger l = scan_accounts(fs_, root_);
    state.held = l.held;
    for (int i = 0; i < train_count; ++i) {
        const train_state derived = derived_state(l, i);
        const bool agrees = derived == state.trains[i] && !train_damaged_[i];
        if (!train_damaged_[i]) find_owed_seats(state.trains[i], derived, i, report.seats_to_offer);
        state.trains[i] = derived;
        if (agrees) continue;
        notes.push_back(save_train(i) ? "Repaired " + train_label(i) + " from the account files."
                                      : "Could not write the repaired " + train_label(i) + ".");
    }
    const long long needed = std::max(first_pnr, l.highest_pnr + 1);
    if (pnr_damaged_ || state.cPNR < needed) {
        state.cPNR = std::max(state.cPNR, needed);
        notes.push_back(save_pnr() ? "Repaired the PNR counter from the account files."
                                   : "Could not write the repaired PNR counter.");
    }
    for (const std::string& seat : l.double_seats)
        notes.push_back("Two confirmed bookings hold train, compartment and seat " + seat + ".");
}

}  // namespace railway
