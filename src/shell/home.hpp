#pragma once
#include "shell/brand.hpp"
#include "shell/console.hpp"
#include "shell/screen.hpp"

namespace railway {

// The home screen: banner, a key, then the options until one of them is chosen.
[[nodiscard]] next_screen startup(console& con, const brand& b);
// The main menu of a signed-in user.
[[nodiscard]] next_screen mainmenu(console& con, const current_user& signed_in);

}  // namespace railway
