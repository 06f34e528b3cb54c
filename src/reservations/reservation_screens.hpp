#pragma once
// The screens of the main menu. Each runs to its end and names the main menu as the next.
#include "desk.hpp"
#include "shell/screen.hpp"

namespace railway {

[[nodiscard]] next_screen newbooking(desk& d, const current_user& signed_in);
[[nodiscard]] next_screen cancelbooking(desk& d, const current_user& signed_in);
[[nodiscard]] next_screen check_upcoming(desk& d, const current_user& signed_in);
[[nodiscard]] next_screen check_waitlist(desk& d, const current_user& signed_in);

}  // namespace railway
