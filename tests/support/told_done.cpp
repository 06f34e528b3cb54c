#include "support/told_done.hpp"

#include <algorithm>

#include "store/account_format.hpp"

namespace railway::testing {

void told_done::booked(std::string_view user, const passenger& p) {
    accounts_.emplace(user);
    booked_[p.PNR] = {std::string(user), p};
    cancelled_.erase(p.PNR);
    highest_pnr_ = std::max(highest_pnr_, p.PNR);
    ++notes_;
}

void told_done::cancelled(std::string_view user, long long pnr) {
    booked_.erase(pnr);
    cancelled_[pnr] = std::string(user);
    ++notes_;
}

void told_done::in_doubt(long long pnr) {
    highest_pnr_ = std::max(highest_pnr_, pnr);
    booked_.erase(pnr);
    cancelled_.erase(pnr);
    ++notes_;
}

namespace {

// A booking kept as told: confirmed on its seat, or waiting unless it has been given a seat
// since, always on its train, journey and compartment.
bool kept(const passenger& told, const passenger& now) {
    const bool same_trip =
        now.train == told.train && now.cmpt == told.cmpt && now.frto == told.frto;
    if (!same_trip) return false;
    if (told.status == status_confirmed)
        return now.status == status_confirmed && now.seatno == told.seatno;
    return now.status == status_waiting ? now.seatno == 0 : now.status == status_confirmed;
}

}  // namespace

std::vector<std::string> told_done::lost_in(reservation_store& store) const {
    std::vector<std::string> lost;
    // Bookings once read are shared by both loops below. The pointers handed out stay valid while
    // the map grows, since std::map does not move its elements. A failed read is not stored, so it
    // is tried and reported again for the next booking of that user.
    std::map<std::string, std::vector<passenger>, std::less<>> held;
    const auto bookings_of = [&](const std::string& user) -> const std::vector<passenger>* {
        if (const auto it = held.find(user); it != held.end()) return &it->second;
        auto b = store.bookings_of(user);
        if (!b) {
            lost.push_back("the bookings of " + user + " cannot be read: " + describe(b.failure()));
            return nullptr;
        }
        return &held.emplace(user, std::move(*b)).first->second;
    };
    for (const std::string& user : accounts_) {
        const auto exists = store.account_exists(user);
        if (!exists || !*exists) lost.push_back("the account of " + user + " is gone");
    }
    for (const auto& [pnr, told] : booked_) {
        const auto* now = bookings_of(told.user);
        // The failed read is already reported; without the list nothing can be said of this
        // booking.
        if (!now) continue;
        const auto it = std::ranges::find(*now, pnr, &passenger::PNR);
        if (it == now->end())
            lost.push_back("booked but gone: " + told.user + booking_line(told.p));
        else if (!kept(told.p, *it))
            lost.push_back("booked as" + booking_line(told.p) + " but now" + booking_line(*it));
    }
    for (const auto& [pnr, user] : cancelled_) {
        const auto* now = bookings_of(user);
        if (now && std::ranges::find(*now, pnr, &passenger::PNR) != now->end())
            lost.push_back("cancelled but still there: " + user + " PNR " + std::to_string(pnr));
    }
    return lost;
}

}  // namespace railway::testing
