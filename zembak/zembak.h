// The ZEMBAK program (called by the name ZEMBAK): the record-level sort for
// application programs. It forwards each call to the engine's record-level
// entry S_1RAAT and returns the status as RETURN-CODE. Its builds differ only
// in their program-id: ZEMBAK1 in the DOS build, ZEMBAK1W in the Windows DLL.
//
// Parameters, all by reference:
//   1 operation    2 bytes, machine (little-endian) order: RecordOperation
//   2 record area  the control statements, one record, or room for one
//   3 length       2 bytes, machine order
//   4 status       2 bytes, machine order: the EngineStatus of the call
//
// ZEMBAK reads and writes only inside the items it is given: the engine is
// handed at most the record area's size as a length, and a record returned
// into a smaller area is cut at the area's size (the length field still tells
// its whole length).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "program_table.h"

namespace zembak {

// The engine's record-level entry, as sort_engine.h declares S_1RAAT.
using RecordEntry = uint16_t (*)(uint16_t op, void* record_area, uint16_t* length, uint16_t* status);

// The program-id of the Windows build's program (the key of its program
// table); the DOS build's program is found by its call name.
inline constexpr std::string_view kWindowsProgramId = "ZEMBAK1W";
inline constexpr std::string_view kCallName = "ZEMBAK";

class Zembak1 : public rt::Module {
 public:
  // The program over another entry (tests).
  explicit Zembak1(RecordEntry engine_entry);
  // The program over the process's engine, in either build.
  Zembak1();
  int entry(rt::Params params) override;

 private:
  RecordEntry engine_entry_;
  // Room for the longest record, for areas smaller than that.
  std::vector<uint8_t> return_area_;
};

std::unique_ptr<rt::Module> make_zembak();
// Puts ZEMBAK into a program table under its call name.
void add_zembak(rt::ProgramTable& programs);

}  // namespace zembak
