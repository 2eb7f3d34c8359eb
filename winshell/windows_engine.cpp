// The glue of the Windows build: the process's engine is the later level in
// its Windows build, on the Windows system services; names are native.
#include "windows_engine.h"

#include "process_engine.h"
#include "windows_services.h"

namespace engine {

Engine& process_engine() {
  static winshell::WindowsSystemServices services;
  static Engine engine(services, kLaterWindows);
  return engine;
}

}  // namespace engine

namespace winshell {

uint16_t run_counted_job(std::uintptr_t owner_window, const char* inputs, uint16_t inputs_length, const char* output,
                         uint16_t output_length, const char* control, uint16_t control_length, uint32_t* count,
                         uint16_t* status) {
  engine::Engine& e = engine::process_engine();
  e.owner_window = owner_window;
  return e.c_s_2mains(inputs, inputs_length, output, output_length, control, control_length, count, status);
}

}  // namespace winshell
