/*
 * Leads the user through console screens to one train and returns it with an origin and a
 * destination, or nothing once the user backs out. One way asks for two stations, matches them
 * against the route table and has the user pick and confirm a result; the other lists the trains
 * and can show a route first. When no direct train matches, the station way can hand over to the
 * list. Nothing is kept between calls: the result travels only in the returned value.
 */
#include "reservations/search.hpp"

#include "catalogue/catalogue.hpp"
#include "catalogue/display.hpp"
#include "reservations/number_input.hpp"
#include "shell/screen_text.hpp"

namespace railway {

// Walks each route in stop order, with chk counting the origin stops met so far. With stops 3, 7,
// 9, a search from 3 to 9 sets chk to 1 at the first stop and matches at the last; from 9 to 3 the
// 3 comes while chk is still 0, so the train is left out. Equal origin and destination find
// nothing, because the first branch takes that stop.
std::vector<int> search_trains(int origin, int dest) {
    std::vector<int> found;
    for (int i = 0; i < train_count; ++i) {
        int chk = 0;
        for (const route& stop : trains[i].rt) {
            if (stop.data == origin) {
                ++chk;
            } else if (stop.data == dest && chk == 1) {
                // Leaving the route at the first match keeps a train from being listed twice.
                found.push_back(i);
                break;
            }
        }
    }
    return found;
}

namespace {

bool yes(int key) {
    return key == 'Y' || key == 'y';
}

// A station menu number 1..34, asked until one is given; its station comes back.
station_id ask_station(console& con, std::string_view title, std::string_view note) {
    for (;;) {
        con.clear();
        con.write(title);
        con.write(note);
        con.write("\n");
        display_stations(con);
        con.write("\n\t\t CHOICE : ");
        const auto n = parse_whole_number(read_filled_line(con));
        // Menu numbers are one more than station indexes, so 34 becomes index 33. The test for at
        // least 1 comes first, so zero and negative numbers never reach the subtraction.
        const auto station = n && *n >= 1 ? station_of_index(*n - 1) : std::nullopt;
        if (station) return *station;
        warn(con, "\n\t\t WARNING : INVALID OPTION. RETRY.");
    }
}

std::optional<choice> search_by_trains(console& con);

std::optional<choice> pick_found(console& con, station_id origin, station_id dest,
                                 const std::vector<int>& found) {
    con.write("\n");
    for (std::size_t k = 0; k < found.size(); ++k) {
        con.write("\n\t\t " + std::to_string(k + 1) + ". ");
        display_train(con, found[k]);
    }
    con.write("\n");
    con.write("\n\t\t NOTE : CHOOSE WHICH TRAIN TO BOOK. ANY OTHER KEY TO EXIT.");
    const int key = con.read_key();
    // The range test must come before the cast, which would turn a negative difference into a huge
    // number. With two trains found, '2' picks found[1] and '3' is refused.
    if (key < '1' || key > '9' || static_cast<std::size_t>(key - '0') > found.size()) {
        warn(con, "\n\t\t\t WARNING : INVALID INPUT. RETURNING TO MENU");
        return std::nullopt;
    }
    const auto train = train_of_index(found[key - '1']);
    if (!train) return std::nullopt;
    con.clear();
    con.write("\n\t\t\tCONFIRM BOOKING\t   ");
    con.write("\n\n\t\tROUTE:");
    con.write("\n\t\t------");
    con.write("\n\t\tSTATIONS\t\tTIME");
    con.write("\n\t\t--------\t\t----");
    display_route(con, index_of(*train));
    con.write("\n\n\t\t NOTE : PRESS Y TO CONFIRM BOOKING. ANY OTHER TO EXIT.");
    if (!yes(con.read_key())) return std::nullopt;
    return choice{origin, dest, *train};
}

std::optional<choice> search_by_stations(console& con) {
    const station_id origin = ask_station(con, "\n\t\t\t NEW BOOKING\t",
                                          "\n\n\t\t NOTE : Choose Where you wish to travel from.");
    const station_id dest =
        ask_station(con, "\n\t\t\t NEW BOOKING\t   ", "\n\n\t\t NOTE : Choose Destination.");
    const std::vector<int> found = search_trains(index_of(origin), index_of(dest));
    con.clear();
    con.write("\n\t\t\t NEW BOOKING\t   ");
    if (!found.empty()) return pick_found(con, origin, dest, found);
    con.write("\n\t\t NOTE : NO DIRECT TRAINS FOUND");
    con.write("\n\t\t NOTE : PRESS Y TO VIEW TRAINS. ANY OTHER TO EXIT ");
    if (!yes(con.read_key())) return std::nullopt;
    // The stations asked for are dropped here: a train taken from the list is booked between its
    // own ends.
    return search_by_trains(con);
}

void draw_train_list(console& con) {
    con.clear();
    con.write("\n\t\t\t NEW BOOKING\t   ");
    con.write("\n");
    for (int i = 0; i < train_count; ++i) {
        con.write("\n\t\t" + std::to_string(i + 1) + ". ");
        display_train(con, i);
        con.write("\n");
    }
    con.write("\n\n\t\t CHOOSE TRAIN : ");
}

enum class route_answer { book, back, leave };

route_answer view_route(console& con, int train) {
    con.clear();
    con.write("\n\t\t\tVIEW ROUTE\t   ");
    con.write("\n\n\t\tSTATIONS\t\tTIME");
    con.write("\n\t\t--------\t\t----");
    display_route(con, train);
    con.write("\n\n\t\t NOTE : PRESS 1 TO BOOK. 0 TO GO BACK. ANY OTHER TO EXIT. ");
    const int key = con.read_key();
    if (key == '1') return route_answer::book;
    if (key == '0') return route_answer::back;
    return route_answer::leave;
}

std::optional<choice> search_by_trains(console& con) {
    constexpr std::string_view invalid = "\n\t\t NOTE : INVALID INPUT. RETRY.";
    for (;;) {
        draw_train_list(con);
        const auto n = parse_whole_number(read_filled_line(con));
        // Text that is no whole number, a number below 1 and an index without a train all end up
        // as an empty chosen, so one test below covers them.
        const auto chosen = n && *n >= 1 ? train_of_index(*n - 1) : std::nullopt;
        if (!chosen) {
            con.write(invalid);
            continue;
        }
        const train_id train = *chosen;
        con.write("\n\t\t NOTE : PRESS 1 TO VIEW ROUTE. 0 TO BOOK.");
        const int key = con.read_key();
        if (key == '1') {
            const route_answer a = view_route(con, index_of(train));
            if (a == route_answer::leave) return std::nullopt;
            // Going back starts the loop again, which redraws the list and asks for a new number.
            if (a == route_answer::back) continue;
        } else if (key != '0') {
            con.write(invalid);
            continue;
        }
        // Reached by '0' at the prompt or by '1' on the route screen; no stations were asked for,
        // so the train supplies both.
        const auto [origin, dest] = ends_of(train);
        return choice{origin, dest, train};
    }
}

}  // namespace

std::optional<choice> search(console& con, search_mode mode) {
    return mode == search_mode::by_stations ? search_by_stations(con) : search_by_trains(con);
}

}  // namespace railway
