// DRAVINST, the installer: its program table and the run.
#include "dravinst.h"
#include "start_run.h"

int main(int argc, char** argv) {
  rt::ProgramTable programs;
  installer::add_installer_modules(programs);
  return rt::start_run(programs, argc, argv);
}
