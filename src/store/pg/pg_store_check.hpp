#pragma once
// The statements of the database's check, one per rule of the rule book it tests, with the
// catalogue's placeholders as they stand: for the test that they state no number of their own.
#include <string_view>
#include <vector>

namespace railway::pg {

[[nodiscard]] std::vector<std::string_view> check_statements();

}  // namespace railway::pg
