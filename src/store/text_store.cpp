#include "store/text_store.hpp"

#include <cerrno>

#include "store/data_dir_start.hpp"
#include "store/field_reader.hpp"
#include "store/file_ops.hpp"
#include "store/invariants.hpp"

namespace railway {

std::string train_file_name(int index) {
    std::string name = "t";
    name += std::to_string(index);
    name += ".txt";
    return name;
}

text_store::text_store(file_system& fs, std::string root)
    : fs_(fs), root_(std::move(root)), trains_dir_(root_ + "/trains") {}

namespace {
// "<user>.txt", the name of an account's file in the data directory.
std::string account_file(std::string_view user) {
    std::string name(user);
    name += ".txt";
    return name;
}
}  // namespace

std::string text_store::account_path(std::string_view user) const {
    return root_ + '/' + account_file(user);
}

io_result<account> text_store::read_account(std::string_view user) {
    const auto text = read_file(fs_, account_path(user));
    if (!text) return text.failure();
    return parse_account(*text);
}

bool text_store::may_write() {
    if (!lost_ && !(lock_ && lock_->still_names_locked_dir())) lost_ = true;
    return !lost_;
}

std::optional<std::string> text_store::ended_by() const {
    if (!lost_) return std::nullopt;
    return lost_directory_line(root_);
}

bool text_store::write_account(std::string_view user, const account& a) {
    return write_account_text(user, format_account(a));
}

bool text_store::write_account_text(std::string_view user, std::string_view text) {
    if (!may_write()) return false;
    return replace_file(fs_, root_, account_file(user), text);
}

bool text_store::save_pnr() {
    const bool ok = may_write() && replace_file(fs_, trains_dir_, pnr_file_name, format_pnr(cPNR_));
    pnr_dirty_ = !ok;
    if (ok) reserved_ = cPNR_;
    return ok;
}

// PNRs are issued from a block that the counter file reserves, so a booking need not write it:
// after a stop the next start takes up the count past the block, leaving a gap but never
// issuing a PNR again, not even one cancelled since. Exit writes the exact next PNR.
std::optional<long long> text_store::issue_pnr() {
    constexpr long long block = 1000;
    if (cPNR_ >= reserved_) {
        const long long until = pnr_exhausted - cPNR_ > block ? cPNR_ + block : pnr_exhausted;
        if (!may_write() || !replace_file(fs_, trains_dir_, pnr_file_name, format_pnr(until)))
            return std::nullopt;
        reserved_ = until;
    }
    pnr_dirty_ = true;
    return cPNR_++;
}

bool text_store::save_train(train_id t) {
    const bool ok = may_write() && replace_file(fs_, trains_dir_, train_file_name(index_of(t)),
                                                format_train_state(state_of(t)));
    train_dirty_[index_of(t)] = !ok;
    return ok;
}

// What is clean holds the bytes a write would give it, so only the rest is written. A store
// that may not write (refused, or its directory gone) says so even with nothing to write.
bool text_store::save_at_exit() {
    if (!may_write()) return false;
    bool ok = !pnr_dirty_ || save_pnr();
    for (int i = 0; i < train_count; ++i)
        if (train_dirty_[i]) ok = save_train(train_id{i}) && ok;
    return ok;
}

io_result<bool> text_store::account_exists(std::string_view user) {
    return cfileexists(fs_, account_path(user));
}

create_result text_store::create_account(std::string_view user, std::string_view verifier) {
    if (!may_write()) return create_result::failed;
    return create_exclusive(fs_, root_, account_file(user), verifier);
}

io_result<std::string> text_store::verifier_of(std::string_view user) {
    const auto text = read_file(fs_, account_path(user));
    if (!text) return text.failure();
    return std::string(field_reader(*text).read_token().value_or(""));
}

io_result<std::vector<passenger>> text_store::bookings_of(std::string_view user) {
    auto a = read_account(user);
    if (!a) return a.failure();
    return std::move(a->bookings);
}

checked_record text_store::read_checked() {
    // While this desk runs, its train state and counter are in memory and their files lag
    // behind the record until Exit: the record is held to what the desk holds.
    if (lock_) {
        const running_state running{trains_, cPNR_};
        return check_record(fs_, root_, &running);
    }
    // Held while reading, so that no link below the directory is followed; no lock is kept.
    const unique_file held(fs_, fs_.open_root(root_));
    if (!held.valid())
        return {{"Cannot read \"" + root_ + "\": " + describe(failure_of(held.get())) + "."}, {}};
    // Held for the check when no desk holds it, so that none starts in the middle.
    const auto lock = data_dir_lock::take(fs_, root_);
    if (!lock && lock.failure().error == EWOULDBLOCK) {
        const running_state beside_a_desk{};
        return check_record(fs_, root_, &beside_a_desk);
    }
    return check_record(fs_, root_);
}

std::vector<std::string> text_store::check_invariants() {
    return read_checked().problems;
}

snapshot_result text_store::report_snapshot() {
    checked_record checked = read_checked();
    if (!checked.problems.empty()) return {std::nullopt, std::move(checked.problems)};
    return {railway_snapshot{checked.record.held, std::move(checked.record.waiting)}, {}};
}

}  // namespace railway
