#pragma once

namespace railway {

// How making a new account went: made, refused since the name is taken, or not made.
enum class create_result { created, exists, failed };

}  // namespace railway
