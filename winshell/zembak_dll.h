/* The exports of ZEMBAK.DLL, the Windows build of ZEMBAK, by ordinal:
 *   1 ZEMBAK      the ZEMBAK program (program-id ZEMBAK1W): operation, record
 *                 area, length and status, all by reference, as a COBOL
 *                 program calls it; returns the status (RETURN-CODE)
 *   2 WEP         the library's exit procedure; returns 1
 *   3 RT_CANCEL   the COBOL run time's CANCEL of a program of the library
 *   4 RT_END_RUN  the COBOL run time's end of the run
 * Nothing else is exported: sort_files and C_S_2MAINS are built into the
 * library (counted_entry.h), and so is S_1RAAT, which ZEMBAK calls.
 *
 * Every entry removes its own arguments (WINAPI); in a 64-bit library that
 * is the one calling convention there is.
 */
#ifndef KORAX_ZEMBAK_DLL_H
#define KORAX_ZEMBAK_DLL_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

int WINAPI ZEMBAK(void *operation, void *record_area, void *length, void *status);
int WINAPI WEP(int exit_type);
/* program_id: the name the program was called by (ZEMBAK) or its program-id,
 * ended by a space or a NUL; other names are ignored. */
void WINAPI RT_CANCEL(const char *program_id);
void WINAPI RT_END_RUN(void);

/* The same entries as a program that loads the library finds them. */
typedef int(WINAPI *ZembakEntry)(void *operation, void *record_area, void *length, void *status);
typedef int(WINAPI *WepEntry)(int exit_type);
typedef void(WINAPI *CancelEntry)(const char *program_id);
typedef void(WINAPI *EndRunEntry)(void);

#ifdef __cplusplus
}
#endif

#endif
