// The fuzz targets' system services (guarded_services.h): names through the
// drive table, Enter for PAUS, the call an option byte makes fail and the cap
// on the bytes a job may write.
#include "guarded_services.h"

#include "drives.h"

namespace fuzz {

using engine::testing::Op;

GuardedServices::GuardedServices() {
  set_resolver(&rt::resolve_name);
  // PAUS waits for a key before the output; the first is Enter.
  set_console_input("\r\n");
}

void GuardedServices::fail_from_option(uint8_t option) {
  // Operations that can fail; a quarter of the options fail none.
  static constexpr Op kFailing[] = {Op::open_read,      Op::open_read_write, Op::create,         Op::create_exclusive,
                                    Op::read,           Op::write,           Op::seek,           Op::close,
                                    Op::remove,         Op::rename,          Op::allocate,       Op::identify_file,
                                    Op::open_or_create, Op::identify_handle, Op::truncate};
  static_assert(sizeof kFailing / sizeof kFailing[0] == kFailingOperations);
  const unsigned which = option % kOptionsPerCount;
  if (which >= kFailingOperations) return;
  fail(kFailing[which], 1 + option / kOptionsPerCount);
}

int64_t GuardedServices::write(engine::FileHandle h, const void* buffer, uint32_t count) {
  if (written_ + count > kWriteCap) return -1;
  int64_t done = FaultInjectingServices::write(h, buffer, count);
  if (done > 0) written_ += done;
  return done;
}

}  // namespace fuzz
