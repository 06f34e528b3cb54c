#pragma once
// Typing a user name and a password, shared by sign-up and login.
#include <string>
#include <string_view>

#include "accounts/verifier.hpp"
#include "shell/console.hpp"

namespace railway {

// Skips white space and blank lines, then takes the rest of the line whole.
[[nodiscard]] std::string read_user_name(console& con);

enum class password_entry { done, too_short, too_long, has_blank };
// Prints the prompt and a star per key; the password ends up in `typed`.
[[nodiscard]] password_entry read_password(console& con, secret& typed);
// The warning line of an entry that broke a rule.
[[nodiscard]] std::string_view password_warning(password_entry e);

// Asks to confirm user name and password; 'Y' or 'y' confirms.
[[nodiscard]] bool confirm_credentials(console& con);

inline constexpr std::string_view name_rules_warning =
    "\n\t\tWARNING : Username does not follow conditions. Retry.";
inline constexpr std::string_view returning_to_menu = "\n\t\tMESSAGE : Returning to MENU.";

}  // namespace railway
