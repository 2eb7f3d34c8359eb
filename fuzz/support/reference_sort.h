// An independent reference for the order of a job's records, where the job's
// keys are simple enough for it: every key of type CHA with a fixed position
// and length that lies within every record. Such keys compare as plain bytes,
// ascending or descending, the first key that differs deciding, and records
// with equal keys keep their input order.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine.h"

namespace fuzz {

using SortKeys = decltype(engine::EngineState::keys);

// Puts the records in the order of a job's keys; false (the records left as
// they are) when the keys are not simple enough for the reference.
inline bool sort_by_keys(const SortKeys& keys, std::vector<std::string>* records) {
  for (uint16_t k = 0; k < keys.count; ++k) {
    const engine::SortKey& key = keys.entries[k];
    if (key.key_type != engine::KEY_CHA || key.position == 0 || key.length == engine::kLengthDelimited ||
        key.length == engine::kLengthToNul || key.length == engine::kLengthToEnd)
      return false;
    const std::size_t end = std::size_t{key.position} - 1 + key.length;
    for (const std::string& r : *records)
      if (r.size() < end) return false;
  }
  std::stable_sort(records->begin(), records->end(), [&](const std::string& a, const std::string& b) {
    for (uint16_t k = 0; k < keys.count; ++k) {
      const engine::SortKey& key = keys.entries[k];
      const int c = std::memcmp(a.data() + key.position - 1, b.data() + key.position - 1, key.length);
      if (c != 0) return key.order == 0 ? c < 0 : c > 0;
    }
    return false;
  });
  return true;
}

}  // namespace fuzz
