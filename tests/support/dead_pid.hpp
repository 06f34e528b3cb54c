#pragma once
// A process that ran and is gone: its pid names nobody now, as a killed desk's does.
#include <sys/types.h>

namespace railway::testing {

[[nodiscard]] pid_t a_dead_pid();

}  // namespace railway::testing
