#pragma once
// Finding the train to book: by origin and destination, or from the list of all trains.
#include <optional>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "shell/console.hpp"

namespace railway {

enum class search_mode { by_stations = 0, by_trains = 1 };

// Origin and destination station indexes and the train index, as the booking records them.
struct choice {
    station_id origin;
    station_id dest;
    train_id train;

    bool operator==(const choice&) const = default;
};

// Train indexes, ascending, of the trains that call at origin and later at dest.
[[nodiscard]] std::vector<int> search_trains(int origin, int dest);

// The chosen and confirmed train, or nothing when the user left without one.
[[nodiscard]] std::optional<choice> search(console& con, search_mode mode);

}  // namespace railway
