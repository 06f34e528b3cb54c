#pragma once

namespace railway {

// How making a new account went: made, refused since the name is taken, or not made; or, when
// the store was lost after it was asked and not found again in time, not known.
enum class create_result { created, exists, failed, unknown };

}  // namespace railway
