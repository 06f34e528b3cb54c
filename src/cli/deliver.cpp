#include <cstdio>

#include "cli/replies.hpp"

namespace railway {

namespace {

bool write_all(std::FILE* stream, std::string_view text) {
    if (text.empty()) return true;
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

}  // namespace

int deliver(const early_reply& reply) {
    const bool out_ok = write_all(stdout, reply.out);
    const bool err_ok = write_all(stderr, reply.err);
    // A help that did not reach its reader is a failure, as with any other program.
    if (!out_ok) return reply.status == 0 ? 1 : reply.status;
    (void)err_ok;  // Nothing is left to tell a reader whose standard error fails.
    return reply.status;
}

}  // namespace railway
