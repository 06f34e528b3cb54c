#include "shell/brand.hpp"

namespace railway {
const brand& program_brand() {
    static constexpr brand quillbrook{"Quillbrook", "\n\t\t\t 3. Exit\t\t "};
    return quillbrook;
}
}  // namespace railway
