#include "store/text_store.hpp"

#include <fcntl.h>

#include <cerrno>

#include "store/account_format.hpp"
#include "store/data_dir_start.hpp"
#include "store/dir_trust.hpp"
#include "store/field_reader.hpp"
#include "store/file_ops.hpp"
#include "store/invariants.hpp"

namespace railway {

text_store::text_store(file_system& fs, std::string root)
    : fs_(fs), layout_(std::move(root)), unheld_{-1, layout_.root()} {}

io_result<std::string_view> text_store::read_account_text(std::string_view user,
                                                          read_buffer& into) {
    const auto text = read_file_into(fs_, root_dir(), data_dir_layout::account_below(user), into);
    if (!text) return text.failure();
    if (!has_one_name(fs_, root_dir(), {}, into.file())) return io_error(EMLINK);
    return text;
}

io_result<account> text_store::read_account(std::string_view user) {
    read_buffer text;
    const auto read = read_account_text(user, text);
    if (!read) return read.failure();
    return parse_account(*read);
}

bool text_store::may_write() {
    if (!lost_ && !(lock_ && lock_->still_names_locked_dir())) lost_ = true;
    return !lost_ && !unsure_;
}

bool text_store::settled() {
    return !unsure_ || reread_record();
}

std::optional<std::string> text_store::ended_by() const {
    if (!lost_) return std::nullopt;
    return lost_directory_line(layout_.root());
}

io_result<void> text_store::replace(std::string_view dir, std::string_view name,
                                    std::string_view content) {
    if (!may_write()) return io_error(ESTALE);
    const replace_result w = replace_file(fs_, root_dir(), dir, name, content);
    if (w.outcome == write_outcome::unsure) unsure_ = true;
    if (w.outcome == write_outcome::written) return {};
    return w.why;
}

io_result<void> text_store::write_account(std::string_view user, const account& a) {
    return write_account_text(user, format_account(a));
}

io_result<void> text_store::write_account_text(std::string_view user, std::string_view text) {
    // No write makes a file that the next start would refuse to read.
    if (text.size() > max_file_size) return io_error(EFBIG);
    return replace({}, account_file_name(user), text);
}

io_result<void> text_store::save_pnr() {
    const io_result<void> saved = replace(trains_dir_name, pnr_file_name, format_pnr(cPNR_));
    pnr_dirty_ = !saved.ok();
    if (saved) reserved_ = cPNR_;
    return saved;
}

// PNRs are issued from a block that the counter file reserves, so a booking need not write it:
// after a stop the next start takes up the count past the block, leaving a gap but never
// issuing a PNR again, not even one cancelled since. Exit writes the exact next PNR.
io_result<long long> text_store::issue_pnr() {
    constexpr long long block = 1000;
    if (cPNR_ >= reserved_) {
        const long long until = pnr_exhausted - cPNR_ > block ? cPNR_ + block : pnr_exhausted;
        if (const io_result<void> saved =
                replace(trains_dir_name, pnr_file_name, format_pnr(until));
            !saved)
            return saved.failure();
        reserved_ = until;
    }
    pnr_dirty_ = true;
    return cPNR_++;
}

io_result<void> text_store::save_train(train_id t) {
    const io_result<void> saved =
        replace(trains_dir_name, train_file_name(index_of(t)), format_train_state(state_of(t)));
    train_dirty_[index_of(t)] = !saved.ok();
    return saved;
}

// What is clean holds the bytes a write would give it, so only the rest is written. A store
// that may not write (refused, or its directory gone) says so even with nothing to write.
io_result<void> text_store::save_at_exit() {
    const auto operation = hold_operation();
    if (!operation || !settled() || !may_write()) return io_error(ESTALE);
    // Every file is tried, whatever became of the others; the first failure is said.
    io_result<void> saved = pnr_dirty_ ? save_pnr() : io_result<void>{};
    for (const train_id t : all_trains) {
        if (!train_dirty_[index_of(t)]) continue;
        const io_result<void> train = save_train(t);
        if (saved) saved = train;
    }
    return saved;
}

io_result<bool> text_store::account_exists(std::string_view user) {
    return cfileexists(fs_, root_dir(), data_dir_layout::account_below(user));
}

create_result text_store::create_account(std::string_view user, std::string_view verifier) {
    const auto operation = hold_operation();
    if (!operation || !settled() || !may_write()) return create_result::failed;
    return create_exclusive(fs_, root_dir(), {}, account_file_name(user), verifier);
}

io_result<std::string> text_store::verifier_of(std::string_view user) {
    read_buffer text;
    const auto read = read_account_text(user, text);
    if (!read) return read.failure();
    return std::string(field_reader(*read).read_token().value_or(""));
}

io_result<std::vector<passenger>> text_store::bookings_of(std::string_view user) {
    auto a = read_account(user);
    if (!a) return a.failure();
    return std::move(a->bookings);
}

// Opened at the first operation, once the trains directory is there.
operation_lock::held text_store::hold_operation() {
    if (!lock_) return operation_lock::held(nullptr);
    if (!operations_)
        if (auto opened = operation_lock::open(fs_, root_dir(), trains_dir_name))
            operations_.emplace(std::move(*opened));
    return operations_ ? operations_->hold() : operation_lock::held(nullptr);
}

checked_record text_store::read_checked() {
    // The desk itself checks between its own operations, and writes nothing while it does;
    // its train files and counter lag behind the record until its Exit, so what it holds is
    // checked in their place.
    if (lock_) {
        const desk_state own{trains_, cPNR_};
        return check_record(fs_, root_dir(), check_scope::everything, &own);
    }
    const auto cannot = [](std::string_view what, const std::string& path, const io_failure& f) {
        return checked_record{{std::string(what) + " \"" + path + "\": " + describe(f) + "."}, {}};
    };
    // Held while reading, so that no link below the directory is followed.
    const unique_file held(fs_, fs_.open_root(layout_.root()));
    if (!held.valid()) return cannot("Cannot read", layout_.root(), held.failure());
    const held_dir root{held.get(), layout_.root()};
    const unique_file trains(fs_, fs_.open(root, trains_dir_name, O_RDONLY | O_DIRECTORY, 0));
    for (const auto& [dir, path] :
         {std::pair{&held, &layout_.root()}, std::pair{&trains, &layout_.trains_dir()}}) {
        if (!dir->valid()) continue;
        const auto info = fs_.fstat(dir->get());
        if (!info) return cannot("Cannot read", *path, info.failure());
        if (!trusted_dir(*info)) return {{untrusted_dir_line(*path, *info)}, {}};
    }
    // Shared, so that no desk starts while the files are read; a desk that runs holds it.
    const io_result<void> idle = fs_.lock(held.get(), lock_kind::shared);
    if (idle) return check_record(fs_, root, check_scope::everything);
    if (errno_of(idle) != EWOULDBLOCK) return cannot("Cannot lock", layout_.root(), idle.failure());
    // A desk runs: the files are read between two of its operations.
    if (!trains.valid()) return cannot("Cannot read", layout_.trains_dir(), trains.failure());
    if (!lock_within(fs_, trains.get(), lock_kind::shared, wait_for_operation))
        return {{"The desk on \"" + layout_.root() + "\" was in the middle of an operation for " +
                 std::to_string(wait_for_operation.count() / 1000) +
                 " seconds; nothing was checked. Try again."},
                {}};
    return check_record(fs_, root, check_scope::between_operations);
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
