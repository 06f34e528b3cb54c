#pragma once
// The changes a desk makes, each as one function on the server, so that each is one statement:
// one round trip, its own transaction, and the compartment's row locked only while it runs.
// They are made with the tables and belong to the schema's version.
#include <span>
#include <string_view>

namespace railway::pg {

// What a booking or a sign-up sends along, so that a desk that lost the reply can ask what
// became of it: a random id the desk chose before sending.
inline constexpr std::string_view request_column =
    "ALTER TABLE bookings ADD COLUMN request_id uuid UNIQUE";

// The statements that make the functions and what they need beside the tables; run after the
// tables are made, and when a database of the version before is brought up to this one.
[[nodiscard]] std::span<const std::string_view> routine_statements();

}  // namespace railway::pg
