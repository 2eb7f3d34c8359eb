// IMSNUM2: normalises a numeric entry field of up to 15 characters (blank to
// zeros, right-justified, zero-filled on the left) and flags it when it is
// not all digits.
//
// Entered by program-id "IMSNUM2" with the error flag (1 character, out: " "
// valid, "1" not), the field (in/out, changed only when valid), the length
// (16 bits, machine order) and three further items it does not reference.
// RETURN-CODE is always 0.
#pragma once

#include <memory>

#include "program_table.h"

namespace panels {

std::unique_ptr<rt::Module> make_imsnum2();

}  // namespace panels
