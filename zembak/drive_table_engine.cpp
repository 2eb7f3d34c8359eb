// The glue of the DOS build: the process's engine is the later level in its
// DOS build, on the host's system services, and every file name of its three
// texts goes through the run time's drive table and DOS case rule, so that
// "D:IN.DAT" and an upper-cased name of a lower-case file both work. This is
// the one place where the engine meets the run time.
#include "drives.h"
#include "process_engine.h"

namespace engine {

Engine& process_engine() {
  static PosixSystemServices services(&rt::resolve_name);
  static Engine engine(services, kLaterDos);
  return engine;
}

}  // namespace engine
