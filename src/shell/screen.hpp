#pragma once
// The screens of the desk and what a screen hands to the next one.
#include <optional>
#include <string>

namespace railway {

enum class screen {
    startup,
    login,
    signup,
    mainmenu,
    newbooking,
    cancelbooking,
    check_upcoming,
    check_waitlist,
    shutdown,
};

// The signed-in user. The typed password is never part of it.
struct current_user {
    std::string user;
    std::string verifier;
};

struct next_screen {
    screen id;
    std::optional<current_user> user;
};

}  // namespace railway
