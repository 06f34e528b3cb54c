/*
 * Checks the stored record against the rules and collects a line for each breach, changing no
 * file. One scan of the account files goes through checking_visitor, which feeds a ledger_builder,
 * keeps each PNR with its user and notes odd bookings. Runs read on several threads each get a
 * visitor of their own from another(), and join() merges them in listing order. Only after the
 * scan is the ledger finished; the PNRs are then held against the counter, and each train against
 * the ledger.
 */
#include "store/invariants.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "store/data_dir_layout.hpp"
#include "store/file_ops.hpp"
#include "store/ledger.hpp"
#include "store/rule_book.hpp"
#include "store/train_state.hpp"

namespace railway {

namespace {

// The ledger, and every PNR with its holder, which only the check needs; and what the caller
// also wants to see of the record, in the same order.
class checking_visitor final : public record_visitor {
  public:
    explicit checking_visitor(record_visitor* also) : also_(also) {}

    void account(std::string_view user, std::string_view token) override {
        if (also_) also_->account(user, token);
        ledger_.account(user, token);
        if (token.empty()) odd_.push_back(rules::verifier_outside_rules(user));
    }
    void booking(std::string_view user, const passenger& p) override {
        if (also_) also_->booking(user, p);
        ledger_.booking(user, p);
        pnrs_.emplace_back(p.PNR, std::string(user));
        if (!rules::seat_in_range(p)) odd_.push_back(rules::seat_out_of_range(user, p));
    }
    void torn(std::string_view user, std::string_view whole) override {
        if (also_) also_->torn(user, whole);
        ledger_.torn(user, whole);
        odd_.push_back(rules::unfinished_line(user));
    }
    // Adds nothing to odd_: the ledger counts these lines for each account, and finish() turns
    // them into one entry of unknown, which check_record reports.
    void unreadable(std::string_view user, std::string_view line) override {
        if (also_) also_->unreadable(user, line);
        ledger_.unreadable(user, line);
    }
    // A run of files is shown to a run visitor of the caller's too, joined to the caller's
    // with the check's own: the caller sees the record as one reading in turn shows it.
    [[nodiscard]] std::unique_ptr<record_visitor> another() const override {
        // Starts without a target because it must own the one it forwards to: run_also_ keeps that
        // visitor alive and also_ points to it. With no visitor of the caller's, both stay null.
        auto run = std::make_unique<checking_visitor>(nullptr);
        if (also_) {
            run->run_also_ = also_->another();
            run->also_ = run->run_also_.get();
        }
        return run;
    }
    void join(record_visitor& later) override {
        // Holds only for a visitor made by another(), whose also_ is set when this one's is, so
        // the dereference below needs no test of its own.
        auto& other = static_cast<checking_visitor&>(later);
        if (also_) also_->join(*other.also_);
        ledger_.join(other.ledger_);
        pnrs_.insert(pnrs_.end(), std::make_move_iterator(other.pnrs_.begin()),
                     std::make_move_iterator(other.pnrs_.end()));
        odd_.insert(odd_.end(), std::make_move_iterator(other.odd_.begin()),
                    std::make_move_iterator(other.odd_.end()));
    }

    std::unique_ptr<record_visitor> run_also_;
    record_visitor* also_;
    ledger_builder ledger_;
    std::vector<std::pair<long long, std::string>> pnrs_;
    std::vector<std::string> odd_;
};

void check_pnrs(std::vector<std::pair<long long, std::string>>& pnrs,
                std::optional<long long> counter, std::vector<std::string>& out) {
    // Pairs sort by PNR, then by user, so the holders of one PNR become neighbours and the highest
    // PNR comes last. Three holders A, B and C give two lines, A with B and B with C.
    std::sort(pnrs.begin(), pnrs.end());
    for (std::size_t k = 1; k < pnrs.size(); ++k)
        if (pnrs[k].first == pnrs[k - 1].first)
            out.push_back(rules::pnr_held_twice(pnrs[k].first, pnrs[k - 1].second, pnrs[k].second));
    if (!counter) {
        out.push_back(rules::counter_unreadable());
        return;
    }
    if (!pnrs.empty() && !rules::pnr_below_counter(pnrs.back().first, *counter))
        out.push_back(rules::pnr_not_below_counter(pnrs.back().first, *counter));
}

// From the record alone: it holds between a desk's operations too.
void check_free_seat(const ledger& l, int i, compartment c, std::vector<std::string>& out) {
    // The count is of confirmed bookings, not of distinct seats: two bookings on one seat count as
    // two.
    if (waits_for(l.waiting[i], c) && l.confirmed[i][slot_of(c)] < compartment_seats)
        out.push_back(rules::free_seat_while_waiting(trains[i].train_no, code_of(c)));
}

void check_train(const ledger& l, int i, const std::optional<train_state>& stored,
                 std::vector<std::string>& out) {
    const int train_no = trains[i].train_no;
    const std::string file = train_file_name(i);
    if (!stored) {
        out.push_back(rules::train_unreadable(train_no, file));
        return;
    }
    for (const compartment c : all_compartments) {
        const int confirmed = l.confirmed[i][slot_of(c)];
        if (stored->seats(c) != confirmed)
            out.push_back(
                rules::counter_differs(train_no, file, code_of(c), stored->seats(c), confirmed));
        check_free_seat(l, i, c, out);
    }
    // The compartments of the record are not in the file and not compared.
    if (stored->wt != l.waiting[i]) out.push_back(rules::waiting_list_out_of_order(train_no, file));
}

std::optional<train_state> read_train(file_system& fs, const held_dir& root, int index) {
    const auto text = read_file(fs, root, data_dir_layout::train_below(index));
    if (!text) return std::nullopt;
    const auto parsed = parse_train_state(*text);
    if (!parsed || parsed->damaged) return std::nullopt;
    return parsed->state;
}

}  // namespace

checked_record check_record(file_system& fs, const held_dir& root, check_scope scope,
                            const desk_state* own, record_visitor* also) {
    checked_record checked;
    std::vector<std::string>& out = checked.problems;
    worker_pool pool(fs.concurrent_readers());
    checking_visitor v(also);
    const scan_outcome scanned = scan_accounts(fs, root, v, pool);
    if (!scanned.ok) {
        // A failed scan ends the check with this one line and an empty ledger, though the caller's
        // visitor may already have seen part of the record.
        out.push_back("Cannot read \"" + scanned.file + "\": " + describe(scanned.why) + ".");
        return checked;
    }
    // Moves the ledger out of the builder and adds the unreadable lines to its unknown list, so
    // results are read from checked.record from here on.
    checked.record = v.ledger_.finish(pool);
    const ledger& l = checked.record;
    out.insert(out.end(), v.odd_.begin(), v.odd_.end());
    out.insert(out.end(), l.unknown.begin(), l.unknown.end());
    out.insert(out.end(), l.double_seats.begin(), l.double_seats.end());
    const auto pnr_text = read_file(fs, root, data_dir_layout::pnr_below());
    const auto stored = pnr_text ? parse_pnr(*pnr_text) : std::nullopt;
    // The lower counter is the stricter: with 1100 in the file and 1040 next at the desk, a
    // booking with PNR 1050 is reported. An unreadable file gives no counter even when the desk
    // has its own, so that is still reported.
    check_pnrs(v.pnrs_, own && stored ? std::optional(std::min(*stored, own->next_pnr)) : stored,
               out);
    for (int i = 0; i < train_count; ++i) {
        if (scope == check_scope::everything && own)
            check_train(l, i, own->trains[i], out);
        else if (scope == check_scope::everything)
            check_train(l, i, read_train(fs, root, i), out);
        else
            for (const compartment c : all_compartments) check_free_seat(l, i, c, out);
    }
    return checked;
}

}  // namespace railway
