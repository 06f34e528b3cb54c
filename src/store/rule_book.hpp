#pragma once
// The rules of the railway that the stored state keeps on every store, each named once with
// the one line that says it is broken. Both checkers, the start-up notes and the tests take
// their words from here, so the same breakage reads the same on the text files and on a
// database. A name or a status read from a store is shown through shown().
#include <string>
#include <string_view>

#include "store/passenger.hpp"

namespace railway::rules {

// A value as it may be shown on a terminal: bytes that are not printable ASCII, a backslash
// and a double quote are written as \xHH, so that nothing read from the store can move the
// cursor or hide in the line.
[[nodiscard]] std::string shown(std::string_view value);

// An account's name keeps the rules of sign-up, and its verifier is one token.
[[nodiscard]] std::string name_outside_rules(std::string_view name);
[[nodiscard]] std::string verifier_outside_rules(std::string_view name);

// A booking names a train, two stations, a compartment and a status the railway has.
[[nodiscard]] bool known(const passenger& p);
[[nodiscard]] std::string unknown_booking(std::string_view user, const passenger& p);

// A confirmed booking holds one of the compartment's seats; a waiting one holds seat 0.
[[nodiscard]] bool seat_in_range(const passenger& p);
[[nodiscard]] std::string seat_out_of_range(std::string_view user, const passenger& p);

// Each PNR is held by one booking. Said once for each holder after the first, with the one
// before it in name order.
[[nodiscard]] std::string pnr_held_twice(long long pnr, std::string_view first,
                                         std::string_view second);

// A seat of a train's compartment is held by one confirmed booking at most. Said once for
// each holder after the first.
[[nodiscard]] std::string seat_held_twice(int train_no, int cmpt, int seat);

// No compartment has a free seat while a passenger the promotion serves waits for it.
[[nodiscard]] std::string free_seat_while_waiting(int train_no, int cmpt);

// The next PNR is above every PNR in use; a counter at the largest PNR has issued them all.
[[nodiscard]] bool pnr_below_counter(long long highest, long long counter);
[[nodiscard]] std::string pnr_not_below_counter(long long highest, long long counter);

// Kept by the text files alone: a database counts its bookings and lists its waiting ones in
// PNR order when asked, and keeps neither apart from them. file names the train's file.
[[nodiscard]] std::string counter_differs(int train_no, std::string_view file, int cmpt,
                                          int counted, int booked);
[[nodiscard]] std::string waiting_list_out_of_order(int train_no, std::string_view file);
[[nodiscard]] std::string train_unreadable(int train_no, std::string_view file);
[[nodiscard]] std::string counter_unreadable();

// Every line of an account file after the verifier is a booking (the text files only).
[[nodiscard]] std::string unreadable_lines(std::string_view user, std::size_t lines,
                                           std::string_view first);
// An account file ends in a whole booking line (the text files only).
[[nodiscard]] std::string unfinished_line(std::string_view user);

// What a start puts right, said in its notes.
[[nodiscard]] std::string gave_owed_seat(int train_no);
[[nodiscard]] std::string repaired_pnr_counter();

}  // namespace railway::rules
