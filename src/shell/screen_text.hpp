#pragma once
// Small pieces of text that several screens print the same way.
#include <string_view>

#include "shell/console.hpp"

namespace railway {

// "\n\t\t WELCOME, %s.\n", the greeting of the main menu and of the booking screens.
inline void write_welcome(console& con, std::string_view user) {
    con.write("\n\t\t WELCOME, ");
    con.write(user);
    con.write(".\n");
}

// The one line of every screen that meets a database server that cannot be reached.
inline constexpr std::string_view unreachable_warning =
    "\n\t\tWARNING : THE DATABASE CANNOT BE REACHED. NOTHING WAS CHANGED.";

// A warning or note that stays readable for a second before the next screen clears it.
inline void warn(console& con, std::string_view text) {
    con.write(text);
    con.delay(1);
}

}  // namespace railway
