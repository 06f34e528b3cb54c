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
    const bool out_written = write_all(stdout, reply.out);
    // Nothing is left to tell a reader whose standard error fails.
    (void)write_all(stderr, reply.err);
    // A help or version that did not reach its reader is a failure, as with any program.
    return out_written || reply.status != 0 ? reply.status : 1;
}

}  // namespace railway
