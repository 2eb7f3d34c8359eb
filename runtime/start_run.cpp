// The start of a deliverable on the host: its command tail, its drive table,
// then its main program.
#include "console.h"
#include "drives.h"
#include "start_run.h"

namespace rt {

int start_run(ProgramTable& programs, int argc, char** argv) {
  set_command_line(argc, argv);
  reset_drive_table();  // drive C: is the directory current at start
  return programs.run();
}

}  // namespace rt
