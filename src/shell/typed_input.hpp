#pragma once
// Keys and typed lines from a stream of bytes, as a console reads them: the key decoder and
// the line editor between the bytes typed and what the screens get.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/key_decoder.hpp"

namespace railway {

class typed_input {
  public:
    // The next byte typed. While holding is true the bytes of one key are being read: a source
    // gives nothing when no more came in the time a terminal takes to send the rest.
    using byte_source = std::function<std::optional<unsigned char>(bool holding)>;
    using echo_sink = std::function<void(std::string_view)>;

    [[nodiscard]] int read_key(const byte_source& bytes);
    // The line up to Enter, edited as typed; echo gets what the screen shows of it.
    [[nodiscard]] std::string read_line(const byte_source& bytes, const echo_sink& echo);

  private:
    key_decoder keys_;
};

}  // namespace railway
