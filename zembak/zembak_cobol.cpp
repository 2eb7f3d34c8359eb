// The entry by which GnuCOBOL programs reach ZEMBAK: CALL "ZEMBAK" USING
// operation record-area length status finds build/lib/ZEMBAK.so through
// COB_LIBRARY_PATH and calls the symbol ZEMBAK with the items' addresses;
// its result becomes the caller's RETURN-CODE.
//
// The COBOL run time tells the items' sizes, so ZEMBAK stays inside them as
// it does for any caller of the program table.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

// libcob's header needs size_t and FILE declared first.
#include <libcob.h>

#include "program_table.h"
#include "zembak.h"

namespace {

rt::ProgramTable& process_programs() {
  static rt::ProgramTable programs;
  static const bool ready = (zembak::add_zembak(programs), true);
  (void)ready;
  return programs;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ZEMBAK(void* operation, void* record_area, void* length,
                                                              void* status) {
  void* const data[4] = {operation, record_area, length, status};
  int count = std::clamp(cob_get_num_params(), 0, 4);
  std::array<rt::Item, 4> items;
  for (int i = 0; i < count; ++i) {
    int size = cob_get_param_size(i + 1);
    if (data[i] != nullptr && size > 0) items[i] = rt::Item(static_cast<uint8_t*>(data[i]), static_cast<std::size_t>(size));
  }
  return process_programs().call(zembak::kCallName, rt::Params(items.data(), static_cast<std::size_t>(count)));
}
