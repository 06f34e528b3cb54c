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
    const bool err_written = write_all(stderr, reply.err);
    // A reply that did not reach its reader is a failure, as with any program; a failure
    // keeps its own status.
    return (out_written && err_written) || reply.status != 0 ? reply.status : 1;
}

}  // namespace railway
