#pragma once
// A reservation store that hands every operation to another and notes in a told_done what
// the screens will tell the user was done: what a harness holds the disk to afterwards.
#include "support/forwarding_store.hpp"
#include "support/told_done.hpp"

namespace railway::testing {

class recording_store final : public forwarding_store {
  public:
    recording_store(reservation_store& inner, told_done& told)
        : forwarding_store(inner), told_(told) {}

    create_result create_account(std::string_view user, std::string_view verifier) override;
    booking_result book(const booking_request& r) override;
    cancel_result cancel(std::string_view user, const passenger& listed) override;

  private:
    told_done& told_;
};

}  // namespace railway::testing
