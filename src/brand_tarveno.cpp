/*
 * Gives the program its TARVENO texts; brand_quillbrook.cpp defines the same functions, so link
 * only one.
 */
#include "cli/program.hpp"
#include "shell/brand.hpp"

namespace railway {
const brand& program_brand() {
    static constexpr brand tarveno{"TARVENO", "\n\t\t\t3. Exit\t\t "};
    return tarveno;
}
std::string_view program_name() {
    return "railway-desk";
}
}  // namespace railway
