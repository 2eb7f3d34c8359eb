// The Windows build's message pump: where a long job yields to the caller.
//
// Windows 3.x switches tasks only while a task yields, so the Windows build
// hands the caller's waiting window messages on between the steps of a job,
// before each input chunk and each output flush (the callers are in the
// driver, the run reader and flush_output). NOYI turns it off; the DOS build
// has nothing to yield to.
#include "engine.h"

namespace engine {

void Engine::dispatch_waiting_messages() {
  if (!variant_.windows() || given[GIVEN_NOYI]) return;
  services_.dispatch_window_messages();
}

}  // namespace engine
