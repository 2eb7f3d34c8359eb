// IMSAAE: translates a text in place from ASCII to EBCDIC through the
// module's own 256-entry table (not the engine's conversion table).
//
// Entered by program-id "IMSAAE" with two parameters: the length (16 bits,
// machine order) and the text. RETURN-CODE is always 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "program_table.h"

namespace panels {

std::unique_ptr<rt::Module> make_imsaae();

// Indexed by the ASCII code, giving the EBCDIC code.
extern const std::array<uint8_t, 256> IMSAAE_TABLE;

}  // namespace panels
