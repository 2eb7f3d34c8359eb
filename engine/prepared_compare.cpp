// The prepared record comparison of the run sort and the merge: the same
// order as compare_records, found with less work.
//
// Before a run is sorted or a merge starts, prepare_record_compare makes a
// plan from the sort keys and the format. Keys that compare as plain
// unsigned bytes (CHA, SU, BIN, SP, DP) at fixed positions compare with a
// straight byte compare when both records hold every key whole; anything
// else (a key cut by a short record, "#n" and Z keys, the other types) goes
// to compare_records. The run sort and the merge streams also carry a key
// prefix per record: the first key's first 8 bytes as an integer in the
// key's order, so that most compares never read the records. A prefix only
// decides a compare sooner: where two prefixes are equal, or a record has
// none, the records themselves are compared.
#include <algorithm>
#include <bit>
#include <cstring>

#include "engine.h"

namespace engine {

namespace {

uint64_t load_u64_be(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// The first bytes of a field as a big-endian integer, a field shorter than
// 8 bytes filled with zero bytes. Zero filling keeps the order of the
// character types: of two fields equal up to the shorter one's end, the
// shorter is less or their prefixes are equal.
uint64_t leading_bytes(const uint8_t* p, uint32_t n) {
  if (n >= 8) return load_u64_be(p);
  uint64_t v = 0;
  for (uint32_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (56 - 8 * i);
  return v;
}

uint64_t leading_upper_bytes(const uint8_t* p, uint32_t n) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < n && i < 8; ++i) {
    uint8_t c = (p[i] >= 'a' && p[i] <= 'z') ? static_cast<uint8_t>(p[i] - 'a' + 'A') : p[i];
    v |= static_cast<uint64_t>(c) << (56 - 8 * i);
  }
  return v;
}

// The most significant bytes of a little-endian field, the last byte first.
uint64_t trailing_bytes(const uint8_t* p, uint32_t n) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < n && i < 8; ++i) v |= static_cast<uint64_t>(p[n - 1 - i]) << (56 - 8 * i);
  return v;
}

constexpr uint64_t kSignBit = uint64_t{1} << 63;

// memcmp's sign for short keys, without the call.
int compare_plain_bytes(const uint8_t* a, const uint8_t* b, uint32_t n) {
  for (; n >= 8; n -= 8, a += 8, b += 8) {
    uint64_t x = load_u64_be(a);
    uint64_t y = load_u64_be(b);
    if (x != y) return x < y ? -1 : 1;
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

bool compares_as_plain_bytes(uint8_t key_type) {
  return key_type == KEY_CHA || key_type == KEY_SU || key_type == KEY_BIN || key_type == KEY_SP ||
         key_type == KEY_DP;
}

PrefixRule prefix_rule_of(uint8_t key_type) {
  switch (key_type) {
    case KEY_CHA:
    case KEY_SU:
    case KEY_BIN:
    case KEY_SP:
    case KEY_DP: return PrefixRule::bytes;
    case KEY_ALP: return PrefixRule::upper_bytes;
    case KEY_FI: return PrefixRule::signed_big_endian;
    case KEY_W: return PrefixRule::unsigned_little_endian;
    case KEY_INT: return PrefixRule::signed_little_endian;
    default: return PrefixRule::none;
  }
}

}  // namespace

bool orders_consistently(const SortKey& key) {
  switch (key.key_type) {
    case KEY_ZD:
    case KEY_STI:
    case KEY_NUM:
    case KEY_E:
    case KEY_FL:
      return false;
    default:
      return key.key_type <= KEY_FL;  // a type beyond the table is not relied on
  }
}

void Engine::prepare_record_compare() {
  ComparePlan plan;
  if (!fast_compare_ || keys.count == 0) {
    compare_plan = plan;
    return;
  }
  // The field offsets as locate_field computes them.
  const int32_t prefix = format_index == FORMAT_VS ? 2 : static_cast<int32_t>(record_prefix_size);
  const bool z_length = !variant_.earlier();
  auto fixed = [z_length](const SortKey& key) {
    return key.length != kLengthDelimited && !(z_length && key.length == kLengthToNul);
  };
  auto key_offset = [prefix](const SortKey& key) {
    return static_cast<uint32_t>(std::max<int32_t>(0, static_cast<int32_t>(key.position) - 1 + prefix));
  };

  plan.consistent_order = 1;
  for (uint16_t k = 0; k < keys.count; ++k) {
    if (!orders_consistently(keys.entries[k])) plan.consistent_order = 0;
  }
  plan.plain = 1;
  for (uint16_t k = 0; k < keys.count; ++k) {
    const SortKey& key = keys.entries[k];
    if (!fixed(key) || !compares_as_plain_bytes(key.key_type)) {
      plan.plain = 0;
      break;
    }
    uint32_t offset = key_offset(key);
    plan.plain_keys[k] = {offset, key.length, static_cast<uint8_t>(key.order != 0)};
    plan.whole_length = std::max(plan.whole_length, offset + key.length);
  }

  const SortKey& first = keys.entries[0];
  plan.prefix_rule = prefix_rule_of(first.key_type);
  // The character types order fields of any length by their bytes first;
  // for the others a field shorter than the key is ordered by its length,
  // so only whole fields of fixed keys carry a prefix.
  plan.prefix_cut_allowed =
      first.key_type == KEY_CHA || first.key_type == KEY_SU || first.key_type == KEY_ALP ? 1 : 0;
  plan.prefix_length = fixed(first) ? first.length : 0;
  plan.prefix_offset = key_offset(first);
  if (plan.prefix_length == 0 && !plan.prefix_cut_allowed) plan.prefix_rule = PrefixRule::none;
  plan.prefix_descending = first.order != 0 ? 1 : 0;
  plan.prefix_exact = keys.count == 1 && plan.prefix_length != 0 && plan.prefix_length <= 8 ? 1 : 0;
  compare_plan = plan;
}

int Engine::sequence_order(uint32_t a, uint32_t b) const {
  // The earlier level also answers -1 for a record compared with itself.
  if (variant_.earlier()) return a > b ? 1 : -1;
  return a < b ? -1 : 1;
}

int Engine::compare_prepared(const RecordDescriptor& a, const RecordDescriptor& b) const {
  const ComparePlan& plan = compare_plan;
  if (!plan.plain || a.length < plan.whole_length || b.length < plan.whole_length) return compare_records(a, b);
  for (uint16_t k = 0; k < keys.count; ++k) {
    const PlainKey& key = plan.plain_keys[k];
    int c = compare_plain_bytes(a.record + key.offset, b.record + key.offset, key.length);
    if (c != 0) return (c > 0) != (key.descending != 0) ? 1 : -1;
  }
  return sequence_order(a.sequence, b.sequence);
}

uint64_t Engine::key_prefix(const RecordDescriptor& d, uint32_t* flags) const {
  const ComparePlan& plan = compare_plan;
  // The common key first: characters at a fixed place, held whole, at least
  // 8 bytes long.
  if (plan.prefix_rule == PrefixRule::bytes && plan.prefix_length >= 8 &&
      d.length >= plan.prefix_offset + plan.prefix_length) {
    *flags = kPrefixUsable | (plan.prefix_exact ? kPrefixExact : 0);
    uint64_t v = load_u64_be(d.record + plan.prefix_offset);
    return plan.prefix_descending ? ~v : v;
  }
  *flags = 0;
  if (plan.prefix_rule == PrefixRule::none) return 0;
  FieldRef f;
  if (plan.prefix_length != 0 && d.length >= plan.prefix_offset + plan.prefix_length) {
    f = {d.record + plan.prefix_offset, plan.prefix_length};
  } else {
    const SortKey& key = keys.entries[0];
    locate_field(d.record, d.length, key.position, key.length, &f);
  }
  const bool whole = plan.prefix_length != 0 && f.length == plan.prefix_length;
  if (!whole && !plan.prefix_cut_allowed) return 0;
  uint64_t v = 0;
  switch (plan.prefix_rule) {
    case PrefixRule::bytes: v = leading_bytes(f.start, f.length); break;
    case PrefixRule::upper_bytes: v = leading_upper_bytes(f.start, f.length); break;
    case PrefixRule::signed_big_endian: v = leading_bytes(f.start, f.length) ^ kSignBit; break;
    case PrefixRule::unsigned_little_endian: v = trailing_bytes(f.start, f.length); break;
    case PrefixRule::signed_little_endian: v = trailing_bytes(f.start, f.length) ^ kSignBit; break;
    case PrefixRule::none: break;
  }
  if (plan.prefix_descending) v = ~v;
  *flags = kPrefixUsable | (whole && plan.prefix_exact ? kPrefixExact : 0);
  return v;
}

int Engine::compare_with_prefixes(uint64_t prefix_a, uint32_t flags_a, const RecordDescriptor& a, uint64_t prefix_b,
                                  uint32_t flags_b, const RecordDescriptor& b) const {
  const uint32_t both = flags_a & flags_b;
  if (both & kPrefixUsable) {
    if (prefix_a != prefix_b) return prefix_a < prefix_b ? -1 : 1;
    if (both & kPrefixExact) return sequence_order(a.sequence, b.sequence);
  }
  return compare_prepared(a, b);
}

}  // namespace engine
