/*
 * Plays a sequence of bookings in memory and then writes the resulting state out as a data
 * directory. Accounts are added first, because a booking names its account by index; each booking
 * updates the account, the train and the shared PNR counter together, so the files written at the
 * end agree with one another.
 */
#include "data_dir_builder.hpp"

#include <stdexcept>

#include "accounts/verifier.hpp"
#include "store/account_format.hpp"
#include "support/whole_file.hpp"

namespace railway::bench {

using testing::make_dir;
using testing::write_text;

std::size_t data_dir_builder::add_account(std::string user) {
    accounts_.push_back({std::move(user), {}});
    return accounts_.size() - 1;
}

passenger data_dir_builder::book(std::size_t account, int train, int cmpt) {
    // The train, compartment and account are all checked before anything changes, so a bad
    // argument throws without using up a PNR.
    train_state& t = trains_.at(static_cast<std::size_t>(train));
    const auto c = compartment_from_code(cmpt);
    if (!c) throw std::invalid_argument("compartment " + std::to_string(cmpt));
    int* taken = &t.seats(*c);
    account_entry& a = accounts_.at(account);
    const train_id id{train};
    passenger p = booking_record(next_pnr_++, id, *c, ends_of(id), 0, 0);
    if (*taken < compartment_seats) {
        p.status = status_confirmed;
        // Raised before it is stored: with 59 seats taken the passenger gets seat 60, and the next
        // one waits.
        p.seatno = ++*taken;
    } else {
        p.status = status_waiting;
        t.wt.push_back({a.user, p.PNR, *c});
    }
    a.bookings.push_back(p);
    return p;
}

void data_dir_builder::write(const std::string& root) const {
    const data_dir_layout layout(root);
    make_dir(layout.root());
    make_dir(layout.trains_dir());
    // The counter holds the next unused PNR, not the last one given.
    write_text(layout.pnr_path(), format_pnr(next_pnr_));
    for (int i = 0; i < train_count; ++i)
        write_text(layout.train_path(i), format_train_state(trains_[i]));
    for (const account_entry& a : accounts_)
        write_text(layout.account_path(a.user), format_account({token_, a.bookings, {}}));
}

std::string generated_token() {
    const auto token = make_verifier(generated_password, least_cost());
    if (!token) throw std::runtime_error("cannot make a verifier token");
    return *token;
}

}  // namespace railway::bench
