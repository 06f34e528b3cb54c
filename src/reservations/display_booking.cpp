/*
 * Builds the text of one booking as a single string and hands it to the console in one write.
 * Small helpers turn the stored compartment, stations and status into text, and each gives empty
 * text for a value it does not recognise, so the other fields still show.
 */
#include "reservations/display_booking.hpp"

#include "catalogue/catalogue.hpp"
#include "catalogue/compartment.hpp"
#include "store/booked_numbers.hpp"

namespace railway {

namespace {

// The label is part of the returned text, so a compartment without an id drops its whole line,
// while From and To keep their labels and stay blank.
std::string compartment_line(booked<compartment> cmpt) {
    const auto c = cmpt.id();
    if (!c) return {};
    std::string line = "\n\t\t   Compartment : ";
    line += compartment_name(*c);
    return line;
}

// No name for a station the railway does not have.
std::string_view station_line(booked<station_id> s) {
    const auto id = s.id();
    return id ? station_name(index_of(*id)) : std::string_view{};
}

std::string_view status_line(char status) {
    if (status == status_confirmed) return "\n\t\t   Status      : Confirmed";
    if (status == status_waiting) return "\n\t\t   Status      : Waiting List";
    return {};
}

}  // namespace

void display_booking(console& con, int k, const passenger& p) {
    std::string block = "\n\n\t\t" + std::to_string(k) + ". ";
    block += "PNR         : " + std::to_string(p.PNR);
    block += "\n\t\t   Train no    : " + std::to_string(number_of(p.train)) + ' ';
    block += "\n\t\t   From        : ";
    block += station_line(p.frto[0]);
    block += "\n\t\t   To          : ";
    block += station_line(p.frto[1]);
    block += compartment_line(p.cmpt);
    block += "\n\t\t   Seat no     : " + std::to_string(p.seatno);
    block += status_line(p.status);
    con.write(block);
}

}  // namespace railway
