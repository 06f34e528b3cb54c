#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/concat.hpp"
#include "cli/program.hpp"
#include "cli/replies.hpp"

namespace railway {

namespace {

// 0 when all of text was written, else the error.
int write_all(std::FILE* stream, std::string_view text) {
    if (text.empty()) return 0;
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    const bool flushed = std::fflush(stream) == 0;
    if (written && flushed) return 0;
    return errno != 0 ? errno : EIO;
}

}  // namespace

int deliver(const early_reply& reply) {
    const int out_error = write_all(stdout, reply.out);
    const int err_error = write_all(stderr, reply.err);
    if (out_error == 0 && err_error == 0) return reply.status;
    // A reply that did not reach its reader is a failure, as with any program, and said where
    // errors go while they can still be written; a failure keeps its own status.
    if (err_error == 0)
        (void)write_all(
            stderr, concat({program_name(), ": write error: ", std::strerror(out_error), "\n"}));
    return reply.status != 0 ? reply.status : 1;
}

}  // namespace railway
