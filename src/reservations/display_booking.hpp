#pragma once
#include "shell/console.hpp"
#include "store/passenger.hpp"

namespace railway {

// The numbered block of one booking, as the views and the cancellation list show it.
void display_booking(console& con, int k, const passenger& p);

}  // namespace railway
