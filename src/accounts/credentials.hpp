#pragma once
// Typing a user name and a password, shared by sign-up and login.
#include <string>
#include <string_view>

#include "accounts/verifier.hpp"
#include "shell/console.hpp"
#include "store/reservation_store.hpp"

namespace railway {

// Skips white space and blank lines, then takes the rest of the line whole.
[[nodiscard]] std::string read_user_name(console& con);

enum class password_entry { done, too_short, too_long, has_blank };
// Prints the prompt and a star per byte of each character typed; controls and keys that type
// nothing (arrows, function keys) are left out. The password ends up in `typed`.
[[nodiscard]] password_entry read_password(console& con, secret& typed);
// The warning line of an entry that broke a rule.
[[nodiscard]] std::string_view password_warning(password_entry e);

inline constexpr std::string_view already_exists =
    "\n\t\tWARNING : Username already exists. Retry.";

enum class account_wanted { new_name, existing };
enum class entry_outcome { taken, retry, declined };
// What both screens ask in the same way: the user name and its rules, whether its account
// exists, the password and the confirmation. Warnings are shown and paused for here; after
// retry the screen starts over, after declined it leads home.
[[nodiscard]] entry_outcome take_credentials(console& con, reservation_store& store,
                                             account_wanted wanted, std::string& name,
                                             secret& password);

}  // namespace railway
