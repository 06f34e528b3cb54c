/*
 * Prints the station menu, a train's route and a train's summary to the console. The route and the
 * summary are built from the catalogue as one string and written in a single call, while the menu
 * is fixed text. Menu numbers start at 1, so the number shown is the station index plus one: 3
 * stands for index 2, Binalbagan.
 */
#include "catalogue/display.hpp"

#include <string>

#include "catalogue/catalogue.hpp"

namespace railway {

namespace {

// Fixed text rather than built from the station table: the menu drops the trailing TABs of the
// names and evens out its columns by hand.
constexpr std::string_view station_menu =
    "\n\t\t 1.Kabankalan City\t\t18.Kanlaon City"
    "\n\t\t 2.Himamaylan City\t\t19.Don Salvador"
    "\n\t\t 3.Binalbagan\t\t20.Victorias City"
    "\n\t\t 4.Hinigaran\t\t21.Candoni"
    "\n\t\t 5.Pontevedra\t\t22.Dumanggas"
    "\n\t\t 6.Pulupandan\t\t23.Oton"
    "\n\t\t 7.Bago City\t\t24.Miag-ao"
    "\n\t\t 8.Sagay City\t\t25.Molo"
    "\n\t\t 9.Talisay City\t\t26.Santa Barbara"
    "\n\t\t 10.Silay City\t\t27.Tigbauan"
    "\n\t\t 11.Mabinay\t\t28.Guimbal"
    "\n\t\t 12.Kawayan\t\t29.Conception"
    "\n\t\t 13.Ilog\t\t30.Zaraga"
    "\n\t\t 14.Bais City\t31.Leon"
    "\n\t\t 15.Dumaguete City\t32.San Miguel"
    "\n\t\t 16.San Carlos City\t\t33.Pavia City"
    "\n\t\t 17.Cadiz City\t\t34.Roxas City"
    "\n";

// Uses at(), so an index outside the table throws std::out_of_range; a negative n becomes a huge
// unsigned value and throws too.
const train& train_at(int n) {
    return trains.at(static_cast<std::size_t>(n));
}

// The stop {2, 17, 15} gives a new line with "Binalbagan", the TAB stored in its name, two more
// TABs and "17:15".
std::string route_line(const route& stop) {
    std::string line = "\n\t\t";
    line += station_name(stop.data);
    line += "\t\t";
    line += std::to_string(stop.hour);
    line += ':';
    line += std::to_string(stop.minute);
    return line;
}

}  // namespace

void display_stations(console& con) {
    con.write(station_menu);
}

void display_route(console& con, int n) {
    std::string text;
    for (const route& stop : train_at(n).rt) text += route_line(stop);
    con.write(text);
}

void display_train(console& con, int n) {
    const train& t = train_at(n);
    // The name comes without a line break before it, so it continues wherever the cursor stands.
    std::string text{t.name};
    text += "\n\t\t     Train No : ";
    text += std::to_string(t.train_no);
    text += "\n\t\t     From : ";
    text += station_name(t.frto[0]);
    text += "\n\t\t     To   : ";
    text += station_name(t.frto[1]);
    con.write(text);
}

}  // namespace railway
