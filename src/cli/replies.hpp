#pragma once
// What a program answers to its command line without opening the desk: the help, the version
// or a usage error.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/options.hpp"

namespace railway {

struct program_identity {
    std::string_view name;
    std::string_view version;
};

struct early_reply {
    std::string out;  // for standard output
    std::string err;  // for standard error
    int status = 0;
};

// The exit status of a command line that cannot be used.
inline constexpr int usage_status = 2;

// Nothing when the desk is to run. A usage error wins over the help, the help over the
// version.
[[nodiscard]] std::optional<early_reply> reply_before_desk(const parse_result& parsed,
                                                           const program_identity& program,
                                                           std::span<const option_row> rows);

// The synopsis line and the options, as shown after a usage error.
[[nodiscard]] std::string usage_text(std::string_view program, std::span<const option_row> rows);

// Writes the reply to standard output and standard error; gives its status, or 1 when the
// reply could not be written, which one line on standard error then says, as
// "railway-desk: write error: No space left on device".
[[nodiscard]] int deliver(const early_reply& reply);

}  // namespace railway
