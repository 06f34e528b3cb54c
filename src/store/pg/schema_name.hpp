#pragma once
// The schema that holds every table of the railway, apart from any other program's. Every
// session of the desk works in it alone (its search_path), so no statement names it.
#include <string_view>

namespace railway::pg {

inline constexpr std::string_view railway_schema = "railway";

}  // namespace railway::pg
