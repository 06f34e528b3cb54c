/*
 * Declares the two account screens; each returns the screen to show next.
 */
#pragma once
#include "desk.hpp"
#include "shell/screen.hpp"

namespace railway {

[[nodiscard]] next_screen signup(desk& d);
[[nodiscard]] next_screen login(desk& d);

}  // namespace railway
