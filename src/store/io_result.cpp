/*
 * Turns a failure into words for a message: fixed texts for damaged and unreachable, the system's
 * text for a missing file or an errno.
 */
#include "store/io_result.hpp"

#include <cerrno>
#include <cstring>

namespace railway {

std::string describe(const io_failure& f) {
    switch (f.kind) {
        case io_error_kind::not_found:
            return std::strerror(ENOENT);
        case io_error_kind::damaged:
            return "damaged";
        case io_error_kind::unreachable:
            return "the database cannot be reached";
        case io_error_kind::io_error:
            break;
    }
    return std::strerror(f.error);
}

}  // namespace railway
