// ZEMBAK as the DLL exports it, and the two entries of the COBOL run time's
// support: the library's program table holds the one program ZEMBAK1W, the
// ZEMBAK program of the Windows build over the engine's S_1RAAT.
//
// A COBOL program under Windows passes its items by address only, without
// their sizes: the operation, the length and the status are two bytes each,
// and the record area is taken to be as long as the longest record (65535
// bytes), as the caller must provide one as long as its longest record or
// control text. The engine reads no more of it than the length given and
// writes no more than the record it returns.
#include <array>
#include <memory>

#include "program_table.h"
#include "sort_engine.h"
#include "zembak_dll.h"
#include "zembak.h"

namespace {

constexpr std::size_t kNumberSize = 2;
constexpr std::size_t kRecordAreaSize = 0xFFFF;

std::unique_ptr<rt::Module> make_zembak1w() {
  return std::make_unique<zembak::Zembak1>(zembak::kWindowsProgramId, &S_1RAAT);
}

rt::ProgramTable& library_programs() {
  static rt::ProgramTable programs;
  static const bool ready = (programs.add(zembak::kWindowsProgramId, make_zembak1w), true);
  (void)ready;
  return programs;
}

rt::Item item(void* address, std::size_t size) {
  return address == nullptr ? rt::Item() : rt::Item(static_cast<uint8_t*>(address), size);
}

// The program of the library that a CANCEL names: the call name ZEMBAK stands
// for ZEMBAK1W, as the export does.
std::string program_named(const char* name) {
  std::string id = rt::normalize_program_id(name == nullptr ? "" : name);
  return id == zembak::kCallName ? std::string(zembak::kWindowsProgramId) : id;
}

}  // namespace

extern "C" int WINAPI ZEMBAK(void* operation, void* record_area, void* length, void* status) {
  const std::array<rt::Item, 4> items = {item(operation, kNumberSize), item(record_area, kRecordAreaSize),
                                         item(length, kNumberSize), item(status, kNumberSize)};
  return library_programs().call(zembak::kWindowsProgramId, rt::Params(items.data(), items.size()));
}

extern "C" void WINAPI RT_CANCEL(const char* program_id) { library_programs().cancel(program_named(program_id)); }

extern "C" void WINAPI RT_END_RUN() { library_programs().end_run(); }
