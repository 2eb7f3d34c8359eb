// The glue of the DOS build: the process's engine is the later level in its
// DOS build, on the host's system services, and every file name of its three
// texts goes through the run time's drive table and DOS case rule, so that
// "D:IN.DAT" and an upper-cased name of a lower-case file both work. This is
// the one place where the engine meets the run time.
#include "drives.h"
#include "process_engine.h"

namespace engine {

Engine& process_engine() {
  // The drive table is made first so that it goes last: an engine that goes
  // at the process's end still deletes the files of a sort left open, and
  // their names go through the table.
  [[maybe_unused]] static rt::DriveTable& drives = rt::drive_table();
  static PosixSystemServices services(&rt::resolve_name);
  static Engine engine(services, kLaterDos);
  return engine;
}

}  // namespace engine
