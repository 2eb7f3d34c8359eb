// The ZEMBAK program: one call, one record-level operation of the engine.
#include "zembak.h"

#include <algorithm>

#include "byte_order.h"
#include "sort_engine.h"

namespace zembak {

namespace {

constexpr std::size_t kLongestRecord = 0xFFFF;  // the length field is 16 bits

rt::Item param(rt::Params params, std::size_t index) {
  return index < params.size() ? params[index] : rt::Item();
}

// An item shorter than two bytes, a missing one included, reads as 0, and store leaves it
// untouched.
uint16_t load(rt::Item item) { return item.size() >= 2 ? common::load_u16_le(item.data()) : 0; }

void store(rt::Item item, uint16_t value) {
  if (item.size() >= 2) common::store_u16_le(item.data(), value);
}

}  // namespace

Zembak1::Zembak1(RecordEntry engine_entry) : engine_entry_(engine_entry) {}
Zembak1::Zembak1() : Zembak1(&S_1RAAT) {}

int Zembak1::entry(rt::Params params) {
  rt::Item op_item = param(params, 0);
  rt::Item area = param(params, 1);
  rt::Item length_item = param(params, 2);
  rt::Item status_item = param(params, 3);

  store(status_item, 0);
  // A missing operation item reads as 0, which the engine refuses (260).
  uint16_t op = load(op_item);
  uint16_t length = load(length_item);
  uint16_t status = 0;

  uint16_t result;
  if (op == RECORD_OP_RETURN && area.size() < kLongestRecord) {
    // A RETURN is not told how much room there is, so a smaller area must not be handed over
    // directly. The buffer keeps its size between calls.
    return_area_.resize(kLongestRecord);
    result = engine_entry_(op, return_area_.data(), &length, &status);
    // Copied only on success, so at the end of the data the caller's area stays as it was.
    if (status == STATUS_OK)
      std::copy_n(return_area_.begin(), std::min<std::size_t>(length, area.size()), area.begin());
  } else {
    // For these two the length says how many bytes the engine reads: 100 with a six-byte area
    // becomes 6.
    if (op == RECORD_OP_OPEN || op == RECORD_OP_RELEASE)
      length = static_cast<uint16_t>(std::min<std::size_t>(length, area.size()));
    result = engine_entry_(op, area.data(), &length, &status);
  }
  // Not cut for a RETURN: a ten-byte record in a four-byte area stores 10, which tells the caller
  // that the record was cut.
  store(length_item, length);
  store(status_item, status);
  return rt_exit_program(result);
}

std::unique_ptr<rt::Module> make_zembak() { return std::make_unique<Zembak1>(); }

void add_zembak(rt::ProgramTable& programs) { programs.add(kCallName, make_zembak); }

}  // namespace zembak
