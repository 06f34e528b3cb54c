// Any bytes given to the readers of the stored files: nothing crashes, what is read can be
// written and read back to the same thing, and no name read from a file could steer a path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/account_format.hpp"
#include "store/train_state.hpp"
#include "store/user_name.hpp"

namespace {

void require(bool holds) {
    if (!holds) __builtin_trap();
}

void check_account(std::string_view text) {
    const railway::account a = railway::parse_account(text);
    const railway::account back = railway::parse_account(railway::format_account(a));
    require(back.token == a.token);
    require(back.bookings == a.bookings);
    // Rewriting a damaged file again and again neither loses nor adds anything.
    require(railway::format_account(back) == railway::format_account(a));
    // A token is one field: it never holds white space, and it is there whenever anything is.
    require(a.token.find_first_of(" \t\n\v\f\r") == std::string::npos);
    require(!a.token.empty() || a.bookings.empty());
}

void check_train_state(std::string_view text) {
    const auto parsed = railway::parse_train_state(text);
    if (!parsed) return;
    const railway::train_state& t = parsed->state;
    for (const int taken : t.taken) require(taken >= 0 && taken <= railway::compartment_seats);
    for (const railway::waitlist& w : t.wt) {
        require(railway::valid_user_name(w.p_user));
        require(w.p_user.size() <= railway::max_user_name);
    }
    const auto back = railway::parse_train_state(railway::format_train_state(t));
    require(back.has_value());
    require(back->state == t);
    require(!back->damaged);
}

void check_pnr(std::string_view text) {
    const auto pnr = railway::parse_pnr(text);
    if (!pnr) return;
    require(*pnr >= 0);
    require(railway::parse_pnr(railway::format_pnr(*pnr)) == pnr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_account(text);
    check_train_state(text);
    check_pnr(text);
    return 0;
}
