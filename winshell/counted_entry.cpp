// The counted entry C_S_2MAINS of the Windows build: the window that owns the
// PAUS message box comes first. It is built into the library but not exported.
#include "windows_engine.h"
#include "counted_entry.h"

extern "C" uint16_t WINAPI C_S_2MAINS(HWND owner_window, const char* inputs, uint16_t inputs_length,
                                      const char* output, uint16_t output_length, const char* control,
                                      uint16_t control_length, uint32_t* count, uint16_t* status) {
  return winshell::run_counted_job(reinterpret_cast<std::uintptr_t>(owner_window), inputs, inputs_length, output,
                                   output_length, control, control_length, count, status);
}
