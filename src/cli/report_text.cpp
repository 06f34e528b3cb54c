// The report as a person reads it, at most 80 columns wide.
#include <string>

#include "cli/concat.hpp"
#include "cli/report.hpp"

namespace railway {

namespace {

// The number right-aligned in width columns (wider numbers take what they need).
std::string right(long long n, std::size_t width) {
    const std::string digits = std::to_string(n);
    // The sizes are compared before they are subtracted because they are unsigned: 1000 in a width
    // of 3 would otherwise ask for a huge run of blanks instead of none.
    return std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits;
}

// Pads by bytes, not by characters, and never cuts: a text longer than the width pushes what
// follows to the right.
std::string left(std::string_view text, std::size_t width) {
    return std::string(text) + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

// Six columns for the train, then eighteen a class, three numbers under "  taken free  wait":
// 78 columns while no class has 100000 waiting.
constexpr std::size_t train_column = 6;
// The words are 7, 5 and 6 characters wide with their leading blanks, the same widths load_row
// gives its numbers; change one and the other must follow.
constexpr std::string_view class_words = "  taken free  wait";

std::string load_row(std::string_view label, const std::array<class_load, compartment_count>& l) {
    std::string row = left(label, train_column);
    for (const class_load& c : l)
        row += concat({right(c.taken, 7), right(c.free, 5), right(c.waiting, 6)});
    return row + '\n';
}

std::string quoted(std::string_view where) {
    return concat({"\"", where, "\""});
}

constexpr std::size_t line_width = 80;

// The text broken at blanks into lines of at most 80 columns, for a store whose name is long;
// only a word longer than a line is left longer.
std::string wrapped(std::string_view text) {
    // line_start is where the current line begins in out, so the difference from out.size() is
    // that line's length. With 75 columns used, a word of 4 still fits, as 75 + 1 + 4 is 80, while
    // a word of 5 starts a new line.
    std::string out;
    std::size_t line_start = 0;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        text = blank == text.npos ? std::string_view() : text.substr(blank + 1);
        // The first test matters for a word longer than a line: on a line still empty it is placed
        // at once, with no blank line before it.
        if (out.size() > line_start && out.size() - line_start + 1 + word.size() > line_width) {
            out += '\n';
            line_start = out.size();
        } else if (out.size() > line_start) {
            out += ' ';
        }
        out += word;
    }
    return out + '\n';
}

}  // namespace

std::string load_table_text(const railway_snapshot& s, std::string_view where) {
    std::string text =
        wrapped(concat({"Seats in ", quoted(where), ", ", std::to_string(compartment_seats),
                        " to a class: taken, free and waiting."})) +
        '\n';
    // Each name starts two blanks into its class's 18 columns, above the word "taken". The padding
    // after the last name is then taken off again.
    std::string names(train_column, ' ');
    for (const compartment c : all_compartments)
        names += left(concat({"  ", compartment_name(c)}), class_words.size());
    while (names.ends_with(' ')) names.pop_back();
    text += names + '\n' + left("Train", train_column);
    for (std::size_t k = 0; k < compartment_count; ++k) text += class_words;
    text += '\n';
    // Summed from the very rows that are printed, so the last line is the total of the lines above
    // it.
    std::array<class_load, compartment_count> all{};
    for (const train_id t : all_trains) {
        std::array<class_load, compartment_count> row{};
        for (const compartment c : all_compartments) {
            row[slot_of(c)] = load_of(s, t, c);
            all[slot_of(c)].taken += row[slot_of(c)].taken;
            all[slot_of(c)].free += row[slot_of(c)].free;
            all[slot_of(c)].waiting += row[slot_of(c)].waiting;
        }
        text += load_row(std::to_string(train_of(t).train_no), row);
    }
    return text + load_row("All", all);
}

namespace {

// Has to divide compartment_seats evenly, or the last row of the grid would run on to seats that
// do not exist.
constexpr int seats_per_row = 10;

// The class's 60 seats in rows of ten, X taken and . free, each row labelled with its seats.
std::string seat_grid(const railway_snapshot& s, train_id t, compartment c) {
    // Seven blanks match the row label: four columns for the first seat, the dash and two for the
    // last, as in "  11-20". Each seat then takes three columns, like the numbers above it.
    std::string grid = std::string(7, ' ');
    for (int col = 1; col <= seats_per_row; ++col) grid += right(col, 3);
    grid += '\n';
    for (int first = 1; first <= compartment_seats; first += seats_per_row) {
        grid += concat({right(first, 4), "-", left(std::to_string(first + seats_per_row - 1), 2)});
        for (int seat = first; seat < first + seats_per_row; ++seat)
            grid += s.held.holders(t, c, seat) > 0 ? "  X" : "  .";
        grid += '\n';
    }
    return grid;
}

std::string waiting_list(const railway_snapshot& s, train_id t) {
    // Nothing is sorted here: the heading's promise rests on the order in which the snapshot keeps
    // the list.
    const auto& list = s.waiting[index_of(t)];
    if (list.empty()) return "Nobody waits for a seat on this train.\n";
    std::string text = concat({"Waiting list, longest waiting first (", std::to_string(list.size()),
                               "):\n  PNR          User              Class\n"});
    for (const waitlist& w : list) {
        // The widths 13 and 18 set the values under the words of the heading. An entry without a
        // class shows a question mark.
        text += concat({"  ", left(std::to_string(w.PNR), 13), left(w.p_user.view(), 18),
                        w.cmpt ? compartment_name(*w.cmpt) : "?", "\n"});
    }
    return text;
}

}  // namespace

std::string train_map_text(const railway_snapshot& s, train_id t, std::string_view where) {
    const train& tr = train_of(t);
    std::string text = wrapped(concat({"Train ", std::to_string(tr.train_no), " ", tr.name, " in ",
                                       quoted(where), "."})) +
                       "X is a seat taken, . a seat free.\n";
    for (const compartment c : all_compartments) {
        // These counts and the grid below read the same holders, so the number taken equals the
        // number of X marks.
        const class_load l = load_of(s, t, c);
        text += concat({"\n", compartment_name(c), ": ", std::to_string(l.taken), " taken, ",
                        std::to_string(l.free), " free, ", std::to_string(l.waiting), " waiting\n",
                        seat_grid(s, t, c)});
    }
    return text + '\n' + waiting_list(s, t);
}

}  // namespace railway
