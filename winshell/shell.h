// The shell of the Windows DLL around the engine: the library's
// initialisation, global memory for the engine and the message pump.
//
// The engine reaches these through its system services (windows_services.h):
// its memory comes from far_alloc and goes back through far_free, and between
// the steps of a job it calls dispatch_waiting_messages unless NOYI is given.
#pragma once

#include <windows.h>

#include <cstdint>

namespace winshell {

// Called once by the library start-up when the library is loaded; returns 1
// (success). A heap size other than 0 means the start-up has set up a local
// heap in the library's data segment, which is then unlocked. A 32- or 64-bit
// library has no data segment of its own and no local heap: its start-up
// passes heap size 0.
int dll_init(HINSTANCE instance, HGLOBAL data_segment, uint16_t heap_size, const char* command_line);

// Fixed, zero-initialised global memory of `size` bytes, locked; null when it
// cannot be had.
void* far_alloc(uint32_t size);

// Gives back memory from far_alloc and returns null, which the caller stores
// into the pointer it released, so that nothing is released twice. A null
// pointer, and one that is no global memory, are left alone.
void* far_free(void* pointer);

// Removes every message waiting in the calling thread's queue, translating and
// dispatching each, until the queue is empty. A WM_QUIT found there ends the
// pump and is posted again, so that the caller's own message loop still sees
// it and ends.
void dispatch_waiting_messages();

}  // namespace winshell
