#pragma once
// Descriptors 0, 1 and 2 that the desk was started without are opened on /dev/null, before
// any file is opened: otherwise the next file opened takes the free number and receives what
// is meant for the screen, or gives what is meant as keys. Each is opened the other way round
// (input for writing, outputs for reading), so that using it still fails as it would have.
namespace railway {

// False when a missing one could not be opened; the desk must not go on then.
[[nodiscard]] bool open_standard_descriptors();

}  // namespace railway
