// The panel I/O module: shows a full-screen panel and lets the user fill in
// its input fields in the manner of a block-mode terminal, then returns the
// fields with the key that ended the input. Called by name with a
// PanelControlBlock, a PanelTextDefinition and a PanelFieldTable
// (panel_records.h).
#pragma once

#include <memory>

#include "program_table.h"

namespace panels {

// The module behind the program-id PNXSIO.
std::unique_ptr<rt::Module> make_pnxsio();

}  // namespace panels
