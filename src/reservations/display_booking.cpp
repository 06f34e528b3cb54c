#include "reservations/display_booking.hpp"

#include "catalogue/catalogue.hpp"
#include "catalogue/compartment.hpp"

namespace railway {

namespace {

std::string compartment_line(int cmpt) {
    const auto c = compartment_from_code(cmpt);
    if (!c) return {};
    std::string line = "\n\t\t   Compartment : ";
    line += compartment_name(*c);
    return line;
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
    block += "\n\t\t   Train no    : " + std::to_string(p.train_no) + ' ';
    block += "\n\t\t   From        : ";
    block += station_name(p.frto[0]);
    block += "\n\t\t   To          : ";
    block += station_name(p.frto[1]);
    block += compartment_line(p.cmpt);
    block += "\n\t\t   Seat no     : " + std::to_string(p.seatno);
    block += status_line(p.status);
    con.write(block);
}

}  // namespace railway
