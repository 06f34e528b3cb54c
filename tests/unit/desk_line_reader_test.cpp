#include "store/desk_line_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/booked_numbers.hpp"
#include "store/field_reader.hpp"

namespace railway {
namespace {

std::string digits(std::size_t count, std::size_t seed) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += static_cast<char>('0' + (i * 7 + seed) % 10);
    return out;
}

// What the field reader reads from the line's seven fields.
passenger read_fields(std::string_view line) {
    field_reader in(line);
    passenger p;
    p.PNR = *in.read_int64();
    p.train = booked_from_number<train_id>(*in.read_int());
    p.frto[0] = booked_from_number<station_id>(*in.read_int());
    p.frto[1] = booked_from_number<station_id>(*in.read_int());
    p.cmpt = booked_from_number<compartment>(*in.read_int());
    p.seatno = *in.read_int();
    p.status = *in.read_char();
    return p;
}

// Numbers of every length up to one past what the window reads, before every kind of ending
// and near the end of the text or far from it: a line is taken exactly when it is the desk's
// form with short numbers within the window, and then read as the field reader reads it.
TEST(desk_line_reader, takes_the_desks_lines_with_short_numbers_and_reads_them_as_fields_do) {
    const std::vector<std::string> endings = {"",
                                              "\n",
                                              "\n1 2 3 4 5 6 w\n1 2 3 4 5 6 w",
                                              " x",
                                              "\r\n",
                                              "x",
                                              "\t\n",
                                              std::string(40, '\n')};
    for (std::size_t pnr_digits = 1; pnr_digits <= 17; ++pnr_digits)
        for (std::size_t other = 1; other <= 9; ++other)
            for (const std::string& ending : endings)
                for (const char status : {'c', 'w', '7'}) {
                    std::string line = digits(pnr_digits, other) + ' ';
                    for (std::size_t k = 0; k < 5; ++k)
                        line += digits(k == 2 ? other : 1 + k % 2, k) + ' ';
                    line += status;
                    const std::string text = line + ending;
                    const char* at = text.data();
                    passenger p;
                    const bool taken = read_desk_line(at, text.data() + text.size(), p);
                    const bool desk_form = ending.empty() || ending.front() == '\n';
                    // The last space within the window of 32 bytes.
                    const bool fits = line.size() <= 33;
                    EXPECT_EQ(taken, desk_form && fits && pnr_digits <= 16 && other <= 8) << text;
                    if (!taken) {
                        EXPECT_EQ(at, text.data()) << "left where it was: " << text;
                        continue;
                    }
                    EXPECT_EQ(p, read_fields(line)) << text;
                    EXPECT_EQ(at, text.data() + line.size()) << text;
                }
}

TEST(desk_line_reader, leaves_every_line_that_is_not_the_desks_form) {
    for (const std::string text :
         {"1000000000  12674 1 2 3 4 w", "1000000000 12674 1 2 3 4 \n", "1000000000 12674 1 2 3 w",
          "1000000000 12674 1 2 3 4  w", "1000000000 12674 1 -2 3 4 w",
          "1000000000 12674 1 +2 3 4 w", "1000000000 12674 1 2 3 4", "1000000000 12674 1\t2 3 4 w",
          "1000000000 12674 1 2 3 4 ww"}) {
        const char* at = text.data();
        passenger p;
        EXPECT_FALSE(read_desk_line(at, text.data() + text.size(), p)) << text;
        EXPECT_EQ(at, text.data()) << text;
    }
}

}  // namespace
}  // namespace railway
