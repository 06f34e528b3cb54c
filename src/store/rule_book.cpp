/*
 * Decides the rules that one booking, or two PNR values, can settle, and words the line for every
 * broken rule. The code keeps no state and reads no store: callers hand in what they found. Tests
 * and messages come in pairs, so a caller asks known(), seat_in_range() or pnr_below_counter()
 * first and builds the matching line only on a false answer. Account names and other text read
 * from a store pass through shown() on their way into a line.
 */
#include "store/rule_book.hpp"

#include <vector>

#include "catalogue/catalogue.hpp"
#include "catalogue/compartment.hpp"
#include "store/booked_numbers.hpp"

namespace railway::rules {

namespace {

bool known_status(char status) {
    return status == status_confirmed || status == status_waiting;
}

// "a, b and c".
std::string listed(const std::vector<std::string>& parts) {
    // Two parts give "a and b", with no comma; no parts give an empty string.
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out += k + 1 == parts.size() ? " and " : ", ";
        out += parts[k];
    }
    return out;
}

}  // namespace

std::string shown(std::string_view value) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : value) {
        // Where char is signed, a byte from 0x80 up would be negative; unsigned, it fails the
        // range test and its upper half is a valid index into hex. A line feed, 0x0a, splits into
        // 0 and 10 and comes out as \x0a.
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7f && b != '\\' && b != '"') {
            out += ch;
        } else {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

std::string name_outside_rules(std::string_view name) {
    return "The account name \"" + shown(name) + "\" is outside the rules.";
}

std::string verifier_outside_rules(std::string_view name) {
    return "The account \"" + shown(name) + "\" has a verifier that is not one token.";
}

bool known(const passenger& p) {
    return compartment_booked(p) && journey_known(p) && known_status(p.status);
}

// Meant for a booking that known() turned down. It tests each part again, so one line names all
// that is wrong; with nothing wrong, the list in the sentence would be empty.
std::string unknown_booking(std::string_view user, const passenger& p) {
    std::vector<std::string> what;
    if (!p.train.id()) what.push_back("train " + std::to_string(number_of(p.train)));
    for (const booked<station_id> station : p.frto)
        if (!station.id()) what.push_back("station " + std::to_string(number_of(station)));
    if (!p.cmpt.id()) what.push_back("compartment " + std::to_string(number_of(p.cmpt)));
    // The status is one char with no terminator, so the view is given its length of 1.
    if (!known_status(p.status)) what.push_back("status " + shown(std::string_view(&p.status, 1)));
    return "PNR " + std::to_string(p.PNR) + " of " + shown(user) + " names " + listed(what) +
           ", which the railway does not have.";
}

bool seat_in_range(const passenger& p) {
    if (p.status == status_confirmed) return p.seatno >= 1 && p.seatno <= compartment_seats;
    // A waiting booking on seat 5 fails. A status that is neither confirmed nor waiting passes
    // here, because known() already reports it.
    return p.status != status_waiting || p.seatno == 0;
}

std::string seat_out_of_range(std::string_view user, const passenger& p) {
    return "PNR " + std::to_string(p.PNR) + " of " + shown(user) + " is " +
           (p.status == status_confirmed ? "confirmed" : "waiting") + " on seat " +
           std::to_string(p.seatno) + ".";
}

std::string pnr_held_twice(long long pnr, std::string_view first, std::string_view second) {
    return "PNR " + std::to_string(pnr) + " is held by " + shown(first) + " and " + shown(second) +
           ".";
}

std::string seat_held_twice(int train_no, int cmpt, int seat) {
    return "Two confirmed bookings hold train, compartment and seat " + std::to_string(train_no) +
           ' ' + std::to_string(cmpt) + ' ' + std::to_string(seat) + ".";
}

std::string free_seat_while_waiting(int train_no, int cmpt) {
    return "Train " + std::to_string(train_no) + ": compartment " + std::to_string(cmpt) +
           " has a free seat while someone waits for it.";
}

bool pnr_below_counter(long long highest, long long counter) {
    // Strictly below: with PNR 7 in use, a counter at 7 would issue 7 again. At pnr_exhausted the
    // counter has no higher value to move to, so that PNR passes.
    return highest < counter || highest == pnr_exhausted;
}

std::string pnr_not_below_counter(long long highest, long long counter) {
    return "PNR " + std::to_string(highest) + " is not below the counter " +
           std::to_string(counter) + ".";
}

namespace {

std::string train_label(int train_no, std::string_view file) {
    return "Train " + std::to_string(train_no) + " (" + std::string(file) + ")";
}

}  // namespace

// counted is the stored figure and booked the one worked out from the bookings; both are int, so
// swapped arguments would compile and blame the wrong side.
std::string counter_differs(int train_no, std::string_view file, int cmpt, int counted,
                            int booked) {
    return train_label(train_no, file) + ": compartment " + std::to_string(cmpt) + " counts " +
           std::to_string(counted) + " seats, the bookings " + std::to_string(booked) + ".";
}

std::string waiting_list_out_of_order(int train_no, std::string_view file) {
    return train_label(train_no, file) +
           ": the waiting list is not the waiting bookings in PNR order.";
}

std::string train_unreadable(int train_no, std::string_view file) {
    return train_label(train_no, file) + " cannot be read.";
}

std::string counter_unreadable() {
    return "The PNR counter cannot be read.";
}

std::string unreadable_lines(std::string_view user, std::size_t lines, std::string_view first) {
    // The line without the line break in front of it, and no longer than a line of its own.
    constexpr std::size_t longest = 60;
    if (first.starts_with('\n')) first.remove_prefix(1);
    // Cut first, escaped second, so no \xHH is split; 60 raw bytes can therefore show as up to 240
    // characters. A line of exactly 60 bytes gets no dots.
    const std::string quoted =
        '"' + shown(first.substr(0, longest)) + (first.size() > longest ? "..." : "") + '"';
    const std::string head = "The account file of " + shown(user) + " holds ";
    // Expects at least one line: a count of 0 would fall through to the plural wording.
    if (lines == 1) return head + "a line that is no booking: " + quoted + ".";
    return head + std::to_string(lines) + " lines that are no booking, the first " + quoted + ".";
}

std::string unfinished_line(std::string_view user) {
    return shown(user) + ".txt ends in an unfinished booking line.";
}

std::string gave_owed_seat(int train_no) {
    return "Gave a seat freed on train " + std::to_string(train_no) +
           " to the passenger waiting for it.";
}

std::string repaired_pnr_counter() {
    return "Repaired the PNR counter from the bookings.";
}

}  // namespace railway::rules
