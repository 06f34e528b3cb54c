/*
 * Each override makes the same call on one wrapped store and returns the answer as it came, errors
 * included. Nothing is kept or changed here, so layers can be stacked in any order and each adds
 * only what it overrides.
 */
#pragma once
// A reservation store that hands every operation to another: the base of the tests' stores
// that watch or disturb one operation and pass the rest through.
#include "store/reservation_store.hpp"

namespace railway::testing {

class forwarding_store : public reservation_store {
  public:
    // The wrapped store is borrowed, not owned, so it must outlive this object.
    explicit forwarding_store(reservation_store& inner) : inner_(inner) {}

    open_report open() override { return inner_.open(); }
    io_result<bool> account_exists(std::string_view user) override {
        return inner_.account_exists(user);
    }
    create_result create_account(std::string_view user, std::string_view verifier) override {
        return inner_.create_account(user, verifier);
    }
    io_result<std::string> verifier_of(std::string_view user) override {
        return inner_.verifier_of(user);
    }
    io_result<std::vector<passenger>> bookings_of(std::string_view user) override {
        return inner_.bookings_of(user);
    }
    io_result<bool> compartment_full(train_id train, compartment cmpt) override {
        return inner_.compartment_full(train, cmpt);
    }
    booking_result book(const booking_request& r) override { return inner_.book(r); }
    cancel_result cancel(std::string_view user, const passenger& listed) override {
        return inner_.cancel(user, listed);
    }
    io_result<void> save_at_exit() override { return inner_.save_at_exit(); }
    std::vector<std::string> check_invariants() override { return inner_.check_invariants(); }
    std::string where() const override { return inner_.where(); }
    snapshot_result report_snapshot() override { return inner_.report_snapshot(); }

  protected:
    // An override that wants the real operation calls it on this store. Calling the same method on
    // itself would only enter the override again, without end.
    [[nodiscard]] reservation_store& inner() { return inner_; }

  private:
    reservation_store& inner_;
};

}  // namespace railway::testing
