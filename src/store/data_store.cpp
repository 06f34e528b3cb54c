/*
 * Keeps the state in memory and stores it under one root: the counter and train files in the
 * trains directory, the account files and the lock file in the root itself. open() comes first: it
 * makes the directory if needed, takes the lock, then either writes fresh files or calls load and
 * reconcile. Each save formats the current state and passes it to replace_file, which swaps in a
 * whole file.
 */
#include "store/data_store.hpp"

#include <fcntl.h>

#include <cerrno>

#include "store/user_name.hpp"

namespace railway {

namespace {
constexpr std::string_view pnr_file = "PNRdata.txt";
constexpr std::string_view lock_file = "desk.lock";
}  // namespace

std::string train_file_name(int index) {
    // Appended in place: gcc 12 wrongly sees overlapping copies in "t" + to_string + ".txt".
    std::string name = "t";
    name += std::to_string(index);
    name += ".txt";
    return name;
}

data_store::data_store(file_system& fs, std::string root)
    : fs_(fs), root_(std::move(root)), trains_dir_(root_ + "/trains") {}

std::string data_store::account_path(std::string_view user) const {
    return root_ + '/' + std::string(user) + ".txt";
}

bool data_store::take_lock() {
    const std::string path = root_ + '/' + std::string(lock_file);
    int fd = fs_.open(path, O_RDWR | O_CREAT, 0666);
    if (fd < 0) fd = fs_.open(path, O_RDONLY, 0);
    // Without a lock file (a read-only directory) there is nothing to lock; the desk goes on.
    if (fd < 0) return true;
    unique_file f(fs_, fd);
    if (fs_.lock(f.get()) != 0) return false;
    // The descriptor moves into the member because closing it releases the lock; left in f, the
    // lock would end with this function.
    lock_.emplace(std::move(f));
    return true;
}

open_report data_store::open() {
    open_report report;
    // Zero only when mkdir made the directory just now, so an existing one counts as a later run.
    // This comes before the lock because the lock file lives inside the directory.
    const bool created = make_directory(fs_, root_) == 0;
    if (!take_lock()) {
        report.outcome = open_outcome::locked_by_other;
        return report;
    }
    if (created) {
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
    return replace_file(fs_, trains_dir_, pnr_file, format_pnr(state.cPNR));
}

bool data_store::save_train(int index) {
    return replace_file(fs_, trains_dir_, train_file_name(index),
                        format_train_state(state.trains[index]));
}

bool data_store::save_all() {
    bool ok = save_pnr();
    // save_train stands left of && so that one failed write does not keep the later trains from
    // being tried.
    for (int i = 0; i < train_count; ++i) ok = save_train(i) && ok;
    return ok;
}

bool data_store::account_exists(std::string_view user) {
    return cfileexists(fs_, account_path(user));
}

create_result data_store::create_account(std::string_view user, std::string_view token) {
    return create_exclusive(fs_, root_, std::string(user) + ".txt", token);
}

std::optional<account> data_store::read_account(std::string_view user) {
    const auto text = read_file(fs_, account_path(user));
    if (!text) return std::nullopt;
    return parse_account(*text);
}

bool data_store::write_account(std::string_view user, const account& a) {
    return replace_file(fs_, root_, std::string(user) + ".txt", format_account(a));
}

}  // namespace railway
