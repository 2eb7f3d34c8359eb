// The start of a deliverable on the host. It belongs to the POSIX part of the
// run time: the Windows DLL carries the program table but has no run of its
// own.
#pragma once

#include "program_table.h"

namespace rt {

// Starts a deliverable: takes the command tail from argv (console.h) and the
// drive table from the environment (drives.h), and runs the table's main
// program. main() returns the result.
int start_run(ProgramTable& programs, int argc, char** argv);

}  // namespace rt
