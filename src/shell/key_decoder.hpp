#pragma once
// Input bytes as the key codes the screens compare, whatever the terminal sends.
#include <optional>

namespace railway {

// CR and LF are both Enter, and a CR LF pair is one Enter; 127 and 8 are both Backspace.
class key_decoder {
  public:
    // The key this byte makes, or nothing when it only completes the key before it.
    [[nodiscard]] std::optional<int> feed(unsigned char byte);

  private:
    bool after_cr_ = false;
};

}  // namespace railway
