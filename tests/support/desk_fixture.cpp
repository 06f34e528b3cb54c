#include "support/desk_fixture.hpp"

#include "accounts/verifier.hpp"

namespace railway::testing {

desk_fixture::desk_fixture() {
    opened = restart();
}

open_report desk_fixture::restart() {
    d.reset();
    store.reset();
    store = std::make_unique<data_store>(fs, data_dir());
    open_report report = store->open();
    d = std::make_unique<desk>(desk{con, *store, least_cost()});
    return report;
}

void desk_fixture::add_account(const std::string& user, const std::string& password) {
    const auto token = make_verifier(password, least_cost());
    ASSERT_TRUE(token);
    ASSERT_EQ(store->create_account(user, *token), create_result::created);
}

void desk_fixture::add_booking(const std::string& user, const passenger& p) {
    auto a = store->read_account(user);
    ASSERT_TRUE(a);
    a->bookings.push_back(p);
    ASSERT_TRUE(store->write_account(user, *a));
}

std::string desk_fixture::account_text(const std::string& user) const {
    return read_text(data_dir() + "/" + user + ".txt");
}
std::string desk_fixture::train_text(int index) const {
    return read_text(data_dir() + "/trains/t" + std::to_string(index) + ".txt");
}
std::string desk_fixture::pnr_text() const {
    return read_text(data_dir() + "/trains/PNRdata.txt");
}

}  // namespace railway::testing
