// make_data_dir DIR N B: writes DIR/"railway dbs" holding N accounts (user000000, ...) with
// B bookings each, as the desk would have left it; every account's password is password1.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string_view>

#include "generated_dir.hpp"

namespace {

// True only if the whole text is a number that fits. "12x" stops at the x, short of the end; "-1"
// and an empty text fail because an unsigned from_chars needs a digit first.
bool parse_count(std::string_view text, std::size_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// Each booking is either seated or on one waiting list, so the confirmed ones are the remainder.
// With 1000 accounts of 3 bookings, 48 compartments of 60 seats confirm 2880 and leave 120
// waiting.
void print_summary(const railway::bench::data_dir_builder& b, std::size_t accounts,
                   std::size_t bookings) {
    std::size_t waiting = 0;
    for (int i = 0; i < railway::train_count; ++i) waiting += b.train(i).wt.size();
    std::printf("%zu accounts, %zu bookings: %zu confirmed, %zu waiting; PNR counter %lld\n",
                accounts, bookings, bookings - waiting, waiting, b.next_pnr());
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t accounts = 0;
    std::size_t each = 0;
    if (argc != 4 || !parse_count(argv[2], accounts) || !parse_count(argv[3], each)) {
        std::fprintf(stderr, "usage: make_data_dir DIR ACCOUNTS BOOKINGS_EACH\n");
        return 2;
    }
    try {
        const auto b =
            railway::bench::generated_dir(accounts, each, railway::bench::generated_token());
        // The whole directory is built in memory before this first write, so an exception while
        // building leaves the disk untouched.
        b.write(railway::data_dir_in(argv[1]));
        print_summary(b, accounts, accounts * each);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_data_dir: %s\n", e.what());
        return 1;
    }
    return 0;
}
