#pragma once
// The passwords a connection string may hold, found in its text whatever shape it has (a
// URI, key=value pairs, or something mistyped that is neither), so that no line the desk
// prints ever holds one, and so that the command line can be wiped of them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace railway::pg {

struct text_span {
    std::size_t from = 0;
    std::size_t length = 0;
};

// Where the text holds what may be a password: the value of a password keyword (of key=value
// pairs or a URI's query), and what follows the first ':' of the user part before an '@'.
// Errs on the side of taking too much.
[[nodiscard]] std::vector<text_span> secret_spans(std::string_view conninfo);

// Replaces every secret of one connection string wherever it appears in a text: as written,
// without its quotes and escapes, and with its %-escapes decoded (libpq quotes any of these).
class secret_mask {
  public:
    secret_mask() = default;
    explicit secret_mask(std::string_view conninfo);

    [[nodiscard]] std::string operator()(std::string_view text) const;

  private:
    // Longest first, so that a secret inside another is not left half shown.
    std::vector<std::string> secrets_;
};

// Overwrites each secret of a connection string in place with 'x', keeping its length: what
// a command line shows afterwards.
void wipe_secrets(char* conninfo);

}  // namespace railway::pg
