// ZEMBAK as a library of programs: a table of its one program, whose items
// are made from bare addresses with the sizes ZEMBAK's parameters have.
#include "program_library.h"

#include <array>
#include <string>

#include "zembak.h"

namespace zembak {

namespace {

constexpr std::size_t kNumberSize = 2;
constexpr std::size_t kRecordAreaSize = 0xFFFF;

rt::Item item(void* address, std::size_t size) {
  return address == nullptr ? rt::Item() : rt::Item(static_cast<uint8_t*>(address), size);
}

}  // namespace

ProgramLibrary::ProgramLibrary(std::string_view program_id, rt::ModuleFactory factory) : program_id_(program_id) {
  programs_.add(program_id, factory);
}

int ProgramLibrary::call(void* operation, void* record_area, void* length, void* status) {
  const std::array<rt::Item, 4> items = {item(operation, kNumberSize), item(record_area, kRecordAreaSize),
                                         item(length, kNumberSize), item(status, kNumberSize)};
  return programs_.call(program_id_, rt::Params(items.data(), items.size()));
}

void ProgramLibrary::cancel(const char* name) {
  std::string id = rt::normalize_program_id(name == nullptr ? "" : name);
  // The table knows the program only as program_id_, so the call name ZEMBAK is turned into that
  // id. Normalizing lets "zembak1w" match ZEMBAK1W, while ZEMBAK1 does not.
  if (id == kCallName || id == rt::normalize_program_id(program_id_)) programs_.cancel(program_id_);
}

void ProgramLibrary::end_run() { programs_.end_run(); }

bool ProgramLibrary::loaded() const { return programs_.loaded(program_id_); }

}  // namespace zembak
