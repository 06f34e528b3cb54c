/*
 * Gives the program its Quillbrook texts; brand_tarveno.cpp defines the same functions, so link
 * only one.
 */
#include "cli/program.hpp"
#include "shell/brand.hpp"

namespace railway {
const brand& program_brand() {
    static constexpr brand quillbrook{"Quillbrook", "\n\t\t\t 3. Exit\t\t "};
    return quillbrook;
}
std::string_view program_name() {
    return "railway-desk-q";
}
}  // namespace railway
