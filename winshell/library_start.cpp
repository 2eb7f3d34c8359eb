// The library start-up and exit procedure of ZEMBAK.DLL.
//
// Windows 3.x called the library's start-up once at load, which set up the
// local heap and called dll_init, and WEP at unload. A 32- or 64-bit DLL is
// entered through DllMain instead, and has no local heap to set up: its
// start-up calls dll_init with heap size 0 and WEP when the library is
// unloaded. WEP is exported as ordinal 2, as it was.
#include <windows.h>

#include "shell.h"
#include "zembak_dll.h"

// WEP's argument says whether the library alone is freed or the whole
// system ends; this WEP does the same either way, so the start-up does not
// work it out and passes 0.
extern "C" int WINAPI WEP(int /*exit_type*/) { return 1; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      return winshell::dll_init(instance, nullptr, 0, GetCommandLineA()) == 1;
    case DLL_PROCESS_DETACH:
      WEP(0);
      return TRUE;
    default:
      return TRUE;
  }
}
