/*
 * Builds a desk over a text store in a temporary directory. Accounts are created through the
 * store, while bookings are appended straight to the account file, behind its back. A restart
 * makes the store read the directory afresh; fill ends with one, and add_seats leaves it to the
 * caller.
 */
#include "support/desk_fixture.hpp"

#include <algorithm>
#include <filesystem>

#include "accounts/verifier.hpp"
#include "store/account_format.hpp"
#include "store/data_dir_layout.hpp"
#include "support/stored_booking.hpp"

namespace railway::testing {

desk_fixture::desk_fixture() {
    opened = restart();
}

open_report desk_fixture::restart() {
    // The desk is built on *store, so it goes first, and the old store is gone before the new one
    // opens the same directory.
    d.reset();
    store.reset();
    store = std::make_unique<text_store>(fs, data_dir());
    open_report report = store->open();
    d = std::make_unique<desk>(desk{con, *store, least_cost()});
    return report;
}

void desk_fixture::add_account(const std::string& user, const std::string& password) {
    const auto token = make_verifier(password, least_cost());
    // A failed ASSERT leaves only this function; the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(token);
    ASSERT_EQ(store->create_account(user, *token), create_result::created);
}

void desk_fixture::add_booking(const std::string& user, const passenger& p) {
    const std::string path = data_dir_layout(data_dir()).account_path(user);
    write_text(path, read_text(path) + booking_line(p));
    // Stays past the highest PNR added: 1000000002 moves it to at least 1000000003, and a lower
    // one never moves it back. The loop in add_seats relies on this for a new PNR each round.
    next_pnr = std::max(next_pnr, p.PNR + 1);
}

void desk_fixture::add_seats(const std::string& user, int train, int cmpt, int n, int first) {
    if (!std::filesystem::exists(data_dir_layout(data_dir()).account_path(user))) add_account(user);
    const railway::train& t = trains[static_cast<std::size_t>(train)];
    // With first 5 and n 3 the seats are 5, 6 and 7.
    for (int seat = first; seat < first + n; ++seat)
        add_booking(user,
                    stored_booking(next_pnr, t.train_no, cmpt, t.frto, status_confirmed, seat));
}

void desk_fixture::fill(const std::string& user, int train, int cmpt, int n, int first) {
    add_seats(user, train, cmpt, n, first);
    (void)restart();
}

std::string desk_fixture::account_text(const std::string& user) const {
    return read_text(data_dir_layout(data_dir()).account_path(user));
}
std::string desk_fixture::train_text(int index) const {
    return read_text(data_dir_layout(data_dir()).train_path(index));
}
std::string desk_fixture::pnr_text() const {
    return read_text(data_dir_layout(data_dir()).pnr_path());
}

}  // namespace railway::testing
