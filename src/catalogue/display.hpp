#pragma once
// The three prints of the catalogue that the journey search uses.
#include "shell/console.hpp"

namespace railway {

void display_stations(console& con);
// n is a train index 0..11.
void display_route(console& con, int n);
void display_train(console& con, int n);

}  // namespace railway
