// A window of the test programs: a message-only one (parent HWND_MESSAGE),
// which needs no display, or a top-level one that owns a message box.
#pragma once

#include <windows.h>

inline HWND make_test_window(const char* class_name, WNDPROC procedure, HWND parent, DWORD style = 0) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = class_name;
  RegisterClassA(&window_class);
  return CreateWindowExA(0, class_name, class_name, style, 0, 0, 200, 100, parent, nullptr, window_class.hInstance,
                         nullptr);
}
