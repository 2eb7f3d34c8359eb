// The shell's functions: library initialisation, global memory, message pump.
#include "shell.h"

namespace winshell {

int dll_init(HINSTANCE /*instance*/, HGLOBAL data_segment, uint16_t heap_size, const char* /*command_line*/) {
  if (heap_size != 0) UnlockSegment(data_segment);
  return 1;
}

void* far_alloc(uint32_t size) {
  HGLOBAL handle = GlobalAlloc(GPTR, size);
  if (handle == nullptr) return nullptr;
  void* pointer = GlobalLock(handle);
  if (pointer == nullptr) {
    GlobalFree(handle);
    return nullptr;
  }
  return pointer;
}

void* far_free(void* pointer) {
  if (pointer == nullptr) return nullptr;
  HGLOBAL handle = GlobalHandle(pointer);
  if (handle == nullptr) return nullptr;
  GlobalUnlock(handle);
  GlobalFree(handle);
  return nullptr;
}

void dispatch_waiting_messages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The quit belongs to the caller's loop, which would otherwise never end.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace winshell
