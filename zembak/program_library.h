// ZEMBAK as a library of programs exports it: a COBOL run time that passes
// its items by address only, without their sizes, enters the library's one
// program, the ZEMBAK program of a build under its program-id, and cancels it
// or ends the run through the library.
//
// The operation, the length and the status are two bytes each; the record
// area is taken to be as long as the longest record (65535 bytes), as the
// caller must provide one as long as its longest record or control text. The
// engine reads no more of it than the length given and writes no more than
// the record it returns.
#pragma once

#include <string_view>

#include "program_table.h"

namespace zembak {

class ProgramLibrary {
 public:
  ProgramLibrary(std::string_view program_id, rt::ModuleFactory factory);

  // CALL "ZEMBAK" USING operation record-area length status; the result is
  // RETURN-CODE. A null address is a missing item.
  int call(void* operation, void* record_area, void* length, void* status);
  // CANCEL by the name the program is called by (ZEMBAK) or by its
  // program-id, ended by a space or a NUL; other names and null are ignored.
  void cancel(const char* name);
  // The end of the run: the program's data is dropped.
  void end_run();
  // Whether the program's data exists (it was called and not cancelled since).
  bool loaded() const;

 private:
  std::string_view program_id_;
  rt::ProgramTable programs_;
};

}  // namespace zembak
