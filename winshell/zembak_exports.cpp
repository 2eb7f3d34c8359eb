// ZEMBAK as the DLL exports it, and the two entries of the COBOL run time's
// support, over the library's one program: ZEMBAK1W, the ZEMBAK program of
// the Windows build over the engine's S_1RAAT.
#include "program_library.h"
#include "zembak.h"
#include "zembak_dll.h"

namespace {

zembak::ProgramLibrary& library() {
  static zembak::ProgramLibrary programs(zembak::kWindowsProgramId, zembak::make_zembak);
  return programs;
}

}  // namespace

extern "C" int WINAPI ZEMBAK(void* operation, void* record_area, void* length, void* status) {
  return library().call(operation, record_area, length, status);
}

extern "C" void WINAPI RT_CANCEL(const char* program_id) { library().cancel(program_id); }

extern "C" void WINAPI RT_END_RUN() { library().end_run(); }
