// The one engine of a process, behind the C entries of sort_engine.h.
//
// The entries (entries.cpp) forward every call to process_engine(); each
// deliverable defines that function once, with the variant and the system
// services of its build: libsortengine.so and ZEMBAK.so the later level's DOS
// build on the host's files, with names through the run time's drive table
// (zembak/drive_table_engine.cpp); ZEMBAK.DLL the later level's Windows build
// on the Windows system services, with native names
// (winshell/windows_engine.cpp). The engine itself knows no drive table.
#pragma once

#include "engine.h"

namespace engine {

Engine& process_engine();

}  // namespace engine
