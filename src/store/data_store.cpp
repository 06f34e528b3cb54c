#include "store/data_store.hpp"

#include "store/data_dir_start.hpp"
#include "store/user_name.hpp"

namespace railway {

namespace {
constexpr std::string_view pnr_file = "PNRdata.txt";
}  // namespace

std::string train_file_name(int index) {
    return "t" + std::to_string(index) + ".txt";
}

data_store::data_store(file_system& fs, std::string root)
    : fs_(fs), root_(std::move(root)), trains_dir_(root_ + "/trains") {}

std::string data_store::account_path(std::string_view user) const {
    return root_ + '/' + std::string(user) + ".txt";
}

// Once the path names another directory than the locked one, another desk may be using it:
// nothing more is written, even if the path comes back.
bool data_store::may_write() {
    if (!lost_ && !(lock_ && lock_->still_names_locked_dir())) lost_ = true;
    return !lost_;
}

open_report data_store::open() {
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
        (void)make_directory(fs_, trains_dir_);
        if (!write_fresh()) report.notes.push_back("The new data files could not all be written.");
        return report;
    }
    load(report.notes);
    reconcile(report);
    return report;
}

bool data_store::write_fresh() {
    state = railway_state{};
    return save_all();
}

bool data_store::save_pnr() {
    if (!may_write()) return false;
    return replace_file(fs_, trains_dir_, pnr_file, format_pnr(state.cPNR));
}

bool data_store::save_train(int index) {
    if (!may_write()) return false;
    return replace_file(fs_, trains_dir_, train_file_name(index),
                        format_train_state(state.trains[index]));
}

bool data_store::save_all() {
    bool ok = save_pnr();
    for (int i = 0; i < train_count; ++i) ok = save_train(i) && ok;
    return ok;
}

bool data_store::account_exists(std::string_view user) {
    return cfileexists(fs_, account_path(user));
}

create_result data_store::create_account(std::string_view user, std::string_view token) {
    if (!may_write()) return create_result::failed;
    return create_exclusive(fs_, root_, std::string(user) + ".txt", token);
}

std::optional<account> data_store::read_account(std::string_view user) {
    const auto text = read_file(fs_, account_path(user));
    if (!text) return std::nullopt;
    return parse_account(*text);
}

bool data_store::write_account(std::string_view user, const account& a) {
    if (!may_write()) return false;
    return replace_file(fs_, root_, std::string(user) + ".txt", format_account(a));
}

}  // namespace railway
