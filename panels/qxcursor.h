// The cursor-shape module: a block cursor for insert mode, a thin underline
// for overtype, in the scan lines of the display adapter in use. Called by
// name with the mode (1 character, "I" for insert) and a 16-bit result.
#pragma once

#include <memory>

#include "program_table.h"

namespace panels {

// The module behind the program-id QXCURSOR.
std::unique_ptr<rt::Module> make_qxcursor();

}  // namespace panels
