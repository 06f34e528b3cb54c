#pragma once
// A data directory as the desk leaves it after a sequence of bookings on a fresh system with
// no cancellation, made without running the desk: each compartment's seats 1..60 in booking
// order, then places at the end of the train's waiting list, so the lists are in PNR order;
// PNRs from the first one in booking order and the counter past the last. Every file comes
// from the store's own format functions, so the desk opens the result with nothing to repair.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "store/passenger.hpp"
#include "store/text_store.hpp"
#include "store/train_state.hpp"

namespace railway::bench {

class data_dir_builder {
  public:
    // One verifier token for every account: making a real one per account would cost more
    // than the rest of the directory.
    explicit data_dir_builder(std::string token) : token_(std::move(token)) {}

    // The index of the new account, which has no bookings yet. The name must be a user name.
    std::size_t add_account(std::string user);
    // A seat while the compartment (1..4) has one, otherwise a waiting-list place.
    passenger book(std::size_t account, int train, int cmpt);

    // Makes root (which must not exist), its trains folder and every file, with plain writes.
    void write(const std::string& root) const;

    [[nodiscard]] const std::string& user(std::size_t account) const {
        return accounts_[account].user;
    }
    [[nodiscard]] const std::string& token() const { return token_; }
    [[nodiscard]] long long next_pnr() const { return next_pnr_; }
    [[nodiscard]] const train_state& train(int index) const { return trains_[index]; }

  private:
    struct account_entry {
        std::string user;
        std::vector<passenger> bookings;
    };

    std::string token_;
    std::vector<account_entry> accounts_;
    std::array<train_state, train_count> trains_{};
    long long next_pnr_ = first_pnr;
};

// The verifier token of the password every generated account has, at the least cost.
[[nodiscard]] std::string generated_token();
inline constexpr std::string_view generated_password = "password1";

}  // namespace railway::bench
