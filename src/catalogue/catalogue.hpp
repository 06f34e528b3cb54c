#pragma once
// The railway network: 34 stations and 12 trains with their routes and times. Fixed data,
// built into the program and never changed while it runs.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace railway {

inline constexpr int station_count = 34;
inline constexpr int train_count = 12;
inline constexpr int first_train_no = 12674;
// The trains are numbered every other number from the first.
inline constexpr int train_no_step = 2;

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

// The station of an index, or nothing for an index outside 0..33.
[[nodiscard]] constexpr std::optional<station_id> station_of_index(int index) {
    if (index < 0 || index >= station_count) return std::nullopt;
    return station_id{index};
}
// The train at a place 0..11 of the table (and of the list the screens show), or nothing
// outside it.
[[nodiscard]] constexpr std::optional<train_id> train_of_index(int index) {
    if (index < 0 || index >= train_count) return std::nullopt;
    return train_id{index};
}
// Every train, in the table's order.
inline constexpr std::array<train_id, train_count> all_trains = [] {
    std::array<train_id, train_count> every{};
    for (int i = 0; i < train_count; ++i) every[static_cast<std::size_t>(i)] = train_id{i};
    return every;
}();

// The train of a public train number, or nothing when no train has that number.
// Inline: the start looks up the train of every booking on record.
[[nodiscard]] constexpr std::optional<train_id> train_index(int train_no) {
    // Range first: subtracting from an arbitrary int could overflow.
    const int last_train_no = first_train_no + train_no_step * (train_count - 1);
    if (train_no < first_train_no || train_no > last_train_no) return std::nullopt;
    const int offset = train_no - first_train_no;
    if (offset % train_no_step != 0) return std::nullopt;
    return train_id{offset / train_no_step};
}
[[nodiscard]] inline const train& train_of(train_id t) {
    return trains[static_cast<std::size_t>(index_of(t))];
}
// Where the train starts and where it ends.
[[nodiscard]] inline std::array<station_id, 2> ends_of(train_id t) {
    return {station_id{train_of(t).frto[0]}, station_id{train_of(t).frto[1]}};
}
// The station name of an index, or an empty name for an index outside the table.
[[nodiscard]] std::string_view station_name(int index);

}  // namespace railway
