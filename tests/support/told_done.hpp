#pragma once
// What the user was told was done: accounts made, bookings booked (with their PNR and seat)
// and cancellations made. A fault harness keeps one beside the store, and the oracle holds
// whatever a later start finds to it.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/passenger.hpp"
#include "store/reservation_store.hpp"

namespace railway::testing {

class told_done {
  public:
    void signed_up(std::string_view user) {
        accounts_.emplace(user);
        ++notes_;
    }
    void booked(std::string_view user, const passenger& p);
    void cancelled(std::string_view user, long long pnr);
    // The operation on this booking was under way when it stopped: whatever became of the
    // booking, the user was told nothing.
    void in_doubt(long long pnr);

    // What the store has lost or got wrong of all that was told, one line each.
    [[nodiscard]] std::vector<std::string> lost_in(reservation_store& store) const;

    [[nodiscard]] std::size_t bookings() const { return booked_.size(); }
    // How many times anything was noted, to see whether the user has been told more.
    [[nodiscard]] long notes() const { return notes_; }
    [[nodiscard]] std::size_t cancellations() const { return cancelled_.size(); }
    // The largest PNR the user was ever given, cancelled since or in doubt included: no later
    // booking may be given it or one below it.
    [[nodiscard]] long long highest_pnr() const { return highest_pnr_; }

  private:
    struct told_booking {
        std::string user;
        passenger p;
    };

    std::set<std::string, std::less<>> accounts_;
    std::map<long long, told_booking> booked_;
    std::map<long long, std::string> cancelled_;
    long notes_ = 0;
    long long highest_pnr_ = 0;
};

}  // namespace railway::testing
