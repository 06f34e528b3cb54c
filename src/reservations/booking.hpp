#pragma once
// Taking a seat or a waiting-list place, and giving one back: the changes to the files and
// to the state in memory, in an order that a stop at any instant cannot make unsafe.
#include <optional>
#include <string_view>

#include "reservations/search.hpp"
#include "store/data_store.hpp"
#include "store/passenger.hpp"

namespace railway {

// Nothing for a compartment code outside 1..4.
[[nodiscard]] std::optional<bool> compartment_full(const data_store& store, int train, int cmpt);

enum class write_outcome {
    done,
    // The operation is on disk in the account files; the train's own file could not be
    // written and is rebuilt from them at the next start.
    done_train_unsaved,
    // Nothing changed.
    failed,
};

struct booking {
    write_outcome outcome;
    passenger p;
};
// A confirmed seat while the compartment has one, otherwise a waiting-list place.
[[nodiscard]] booking book(data_store& store, std::string_view user, const choice& c, int cmpt);

struct cancellation {
    write_outcome outcome;
    passenger cancelled;
};
// Cancels the n-th booking (from 1) of the user's account file and gives its seat to the
// first passenger waiting for that compartment.
[[nodiscard]] cancellation cancel(data_store& store, std::string_view user, int n);

// Offers the lowest free seat of a train's compartment to the first passenger waiting for it,
// and saves the train; true when someone was promoted.
[[nodiscard]] bool offer_seat(data_store& store, int train, int cmpt);

// Hands the freed seat of p to the first passenger on p's train waiting for p's
// compartment; true when someone was promoted.
[[nodiscard]] bool new_waitlist(data_store& store, const passenger& p);

}  // namespace railway
