/*
 * Builds each scene by booking in a fixed order, since earlier bookings take the seats that later
 * ones must wait for.
 */
#include "scenes.hpp"

#include <cstdio>
#include <stdexcept>

namespace railway::bench {

data_dir_builder viewer_scene() {
    data_dir_builder b(generated_token());
    const std::size_t v = b.add_account(std::string(viewer));
    (void)b.book(v, 0, 1);
    (void)b.book(v, 5, 3);
    (void)b.book(v, 11, 4);
    return b;
}

namespace {

std::string waiter_name(std::size_t index) {
    // Six digits keep each name at ten characters.
    if (index > 999999) throw std::out_of_range("more than a million waiting");
    char name[16];
    std::snprintf(name, sizeof name, "wait%06zu", index);
    return name;
}

}  // namespace

waiting_scene make_waiting_scene(std::size_t waiting) {
    if (waiting == 0) throw std::invalid_argument("the scene needs someone waiting");
    waiting_scene s{data_dir_builder(generated_token()), "booker01", {}};
    data_dir_builder& b = s.dir;
    const std::size_t booker = b.add_account(s.booker);
    const std::size_t filler = b.add_account("filler01");
    (void)b.book(booker, 0, 1);
    (void)b.book(booker, 0, 3);
    // Starts at 2 because the booker already holds one seat of this compartment.
    for (int seat = 2; seat <= compartment_seats; ++seat) (void)b.book(filler, 0, 1);
    for (int seat = 1; seat <= compartment_seats; ++seat) (void)b.book(filler, 0, 2);
    // Stops one short, as the last waiter queues for compartment 1 instead: with waiting = 3,
    // wait000001 and wait000002 are booked here and wait000003 below.
    for (std::size_t i = 1; i < waiting; ++i) (void)b.book(b.add_account(waiter_name(i)), 0, 2);
    s.last_waiter = waiter_name(waiting);
    (void)b.book(b.add_account(s.last_waiter), 0, 1);
    return s;
}

}  // namespace railway::bench
