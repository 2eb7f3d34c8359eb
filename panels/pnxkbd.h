// The keyboard-wait module: returns as soon as a keystroke is waiting,
// leaving it for the caller to read. Called by name without parameters.
#pragma once

#include <memory>

#include "program_table.h"

namespace panels {

// The module behind the program-id PNXKBD.
std::unique_ptr<rt::Module> make_pnxkbd();

}  // namespace panels
