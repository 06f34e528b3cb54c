#pragma once
// The railway network: 34 stations and 12 trains with their routes and times. Fixed data,
// built into the program and never changed while it runs.
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace railway {

inline constexpr int station_count = 34;
inline constexpr int train_count = 12;
inline constexpr int first_train_no = 12674;

// A train index 0..11 and a station index 0..33, each a type of its own so that one is never
// passed where the other belongs. The stored files and the screens use the plain numbers.
enum class train_id : int {};
enum class station_id : int {};
[[nodiscard]] constexpr int index_of(train_id t) {
    return static_cast<int>(t);
}
[[nodiscard]] constexpr int index_of(station_id s) {
    return static_cast<int>(s);
}

// One stop of a route: station index and time of day.
struct route {
    int data;
    int hour;
    int minute;
};

struct train {
    std::string_view name;
    int train_no;
    std::array<int, 2> frto;  // origin and terminus, station indexes
    std::span<const route> rt;
};

// Station names exactly as stored, some with a trailing TAB that is printed with them.
extern const std::array<std::string_view, station_count> stations;
extern const std::array<train, train_count> trains;

// The train of a public train number, or nothing when no train has that number.
[[nodiscard]] std::optional<train_id> train_index(int train_no);
[[nodiscard]] inline const train& train_of(train_id t) {
    return trains[static_cast<std::size_t>(index_of(t))];
}
// The station name of an index, or an empty name for an index outside the table.
[[nodiscard]] std::string_view station_name(int index);

}  // namespace railway
