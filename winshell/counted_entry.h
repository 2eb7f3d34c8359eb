/* The counted entry of the Windows build: C_S_2MAINS with the window that
 * owns the PAUS message box as its first parameter, then the parameters of
 * the DOS build's (engine/sort_engine.h, which therefore cannot be included
 * beside this header). Built into ZEMBAK.DLL but not exported.
 */
#ifndef KORAX_COUNTED_ENTRY_H
#define KORAX_COUNTED_ENTRY_H

#include <windows.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uint16_t WINAPI C_S_2MAINS(HWND owner_window, const char *inputs, uint16_t inputs_length,
                           const char *output, uint16_t output_length,
                           const char *control, uint16_t control_length,
                           uint32_t *count, uint16_t *status);

#ifdef __cplusplus
}
#endif

#endif
