#pragma once
// A reservation store that hands every operation to another and notes in a told_done what
// the screens will tell the user was done: what a harness holds the disk to afterwards.
#include "store/reservation_store.hpp"
#include "support/told_done.hpp"

namespace railway::testing {

class recording_store final : public reservation_store {
  public:
    recording_store(reservation_store& inner, told_done& told) : inner_(inner), told_(told) {}

    open_report open() override { return inner_.open(); }
    io_result<bool> account_exists(std::string_view user) override {
        return inner_.account_exists(user);
    }
    create_result create_account(std::string_view user, std::string_view verifier) override;
    io_result<std::string> verifier_of(std::string_view user) override {
        return inner_.verifier_of(user);
    }
    io_result<std::vector<passenger>> bookings_of(std::string_view user) override {
        return inner_.bookings_of(user);
    }
    io_result<bool> compartment_full(train_id train, compartment cmpt) override {
        return inner_.compartment_full(train, cmpt);
    }
    booking_result book(const booking_request& r) override;
    cancel_result cancel(std::string_view user, long long pnr) override;
    bool save_at_exit() override { return inner_.save_at_exit(); }
    std::vector<std::string> check_invariants() override { return inner_.check_invariants(); }
    std::string where() const override { return inner_.where(); }
    snapshot_result report_snapshot() override { return inner_.report_snapshot(); }

  private:
    reservation_store& inner_;
    told_done& told_;
};

}  // namespace railway::testing
