// The earlier engine level's quicksort and exchange routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "earlier/quick_sort.h"
#include "engine.h"
#include "fault_services.h"

namespace engine::earlier {
namespace {

// Elements of any width whose first two bytes are a big-endian key.
struct Array {
  // The key is stored high byte first so that memcmp on two bytes gives numeric order: 258 becomes
  // 01 02. The other bytes hold index plus offset modulo 256, so element 5 of width 4 ends in 7,
  // 8.
  Array(uint16_t width, const std::vector<uint16_t>& keys) : width(width), bytes(keys.size() * width) {
    for (size_t i = 0; i < keys.size(); ++i) {
      uint8_t* e = &bytes[i * width];
      e[0] = static_cast<uint8_t>(keys[i] >> 8);
      e[1] = static_cast<uint8_t>(keys[i]);
      for (uint16_t k = 2; k < width; ++k) e[k] = static_cast<uint8_t>(i + k);  // tag the rest
    }
  }
  uint16_t key(size_t i) const { return static_cast<uint16_t>((bytes[i * width] << 8) | bytes[i * width + 1]); }
  // Narrowed to 16 bits like the element count the sort takes, so an array may hold at most 65535
  // elements.
  uint16_t count() const { return static_cast<uint16_t>(bytes.size() / width); }
  uint16_t width;
  std::vector<uint8_t> bytes;
};

// Passed as the compare context. The first pair compared tells which path the sort took, as the
// insertion pass and the partition step start with different elements.
struct Calls {
  int count = 0;
  const void* first_a = nullptr;
  const void* first_b = nullptr;
};

// Compares the two key bytes and ignores the tag, so elements with equal keys count as equal even
// when their tails differ.
int by_key(const void* a, const void* b, void* context) {
  auto* calls = static_cast<Calls*>(context);
  if (calls->count++ == 0) {
    calls->first_a = a;
    calls->first_b = b;
  }
  return std::memcmp(a, b, 2);
}

// An even width is exchanged in two-byte words, 12 bytes as 6 words; an odd one byte by byte, 11
// bytes as 11 units.
TEST(QuickSort, ExchangeRoutines) {
  Exchange even = choose_exchange(12);
  EXPECT_EQ(even.routine, &swap_words);
  EXPECT_EQ(even.swap_count, 6);
  Exchange odd = choose_exchange(11);
  EXPECT_EQ(odd.routine, &swap_bytes);
  EXPECT_EQ(odd.swap_count, 11);

  // Exactly swap_count units change places, at any alignment.
  std::vector<uint8_t> a{0, 1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> b{10, 11, 12, 13, 14, 15, 16, 17, 18};
  // Starting at offset 1 makes the word addresses odd for at least one access size, and 3 words
  // cover offsets 1 to 6. Offsets 0, 7 and 8 must keep their values.
  swap_words(a.data() + 1, b.data() + 1, 3);
  EXPECT_EQ(a, (std::vector<uint8_t>{0, 11, 12, 13, 14, 15, 16, 7, 8}));
  EXPECT_EQ(b, (std::vector<uint8_t>{10, 1, 2, 3, 4, 5, 6, 17, 18}));
  swap_bytes(a.data(), b.data(), 1);
  EXPECT_EQ(a[0], 10);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(a[1], 11);
}

TEST(QuickSort, SmallArrays) {
  for (uint16_t n : {0, 1}) {
    for (uint16_t width : {4, 11}) {
      Array arr(width, std::vector<uint16_t>(n, 7));
      auto before = arr.bytes;
      Calls calls;
      Exchange chosen;
      // The result is the deepest nesting of partitions, so it is 0 when no partition is made.
      EXPECT_EQ(quick_sort(arr.bytes.data(), n, width, by_key, &calls, &chosen), 0);
      EXPECT_EQ(calls.count, 0);
      EXPECT_EQ(arr.bytes, before);
      // The exchange is chosen first, also when there is nothing to sort.
      EXPECT_EQ(chosen.routine, width == 4 ? &swap_words : &swap_bytes);
      EXPECT_EQ(chosen.swap_count, width == 4 ? 2 : 11);
    }
  }
  // Five elements: the insertion pass alone, starting with the first pair.
  Array five(4, {5, 4, 3, 2, 1});
  Calls calls;
  EXPECT_EQ(quick_sort(five.bytes.data(), 5, 4, by_key, &calls), 0);
  EXPECT_EQ(calls.first_a, five.bytes.data());
  EXPECT_EQ(calls.first_b, five.bytes.data() + 4);
  for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(five.key(i), i + 1);
  // Six: one partition (median of elements 1 and 5 and the middle one).
  Array six(4, {6, 2, 5, 1, 4, 3});
  calls = {};
  EXPECT_EQ(quick_sort(six.bytes.data(), 6, 4, by_key, &calls), 1);
  // With 4-byte elements, offset 4 is element 1 and offset 20 is element 5, counted from 0. The
  // insertion pass would have begun with elements 0 and 1.
  EXPECT_EQ(calls.first_a, six.bytes.data() + 4);
  EXPECT_EQ(calls.first_b, six.bytes.data() + 20);
  for (uint16_t i = 0; i < 6; ++i) EXPECT_EQ(six.key(i), i + 1);
}

TEST(QuickSort, OddAndEvenWidthsKeepWholeElements) {
  for (uint16_t width : {3, 11, 12, 24}) {
    SCOPED_TRACE(width);
    std::vector<uint16_t> keys(300);
    uint32_t x = 12345;
    for (auto& k : keys) {
      // A fixed seed gives the same keys in each run. The upper bits are used because the low bits
      // of such a generator repeat after short periods.
      x = x * 1103515245u + 12345u;
      k = static_cast<uint16_t>((x >> 16) % 50);  // many equal keys
    }
    Array arr(width, keys);
    // Each element's tail travels with its key.
    std::vector<std::vector<uint8_t>> elements;
    for (size_t i = 0; i < keys.size(); ++i) elements.emplace_back(&arr.bytes[i * width], &arr.bytes[(i + 1) * width]);
    Calls calls;
    Exchange chosen;
    quick_sort(arr.bytes.data(), arr.count(), width, by_key, &calls, &chosen);
    EXPECT_EQ(chosen.routine, width % 2 == 0 ? &swap_words : &swap_bytes);
    EXPECT_EQ(chosen.swap_count, width % 2 == 0 ? width / 2 : width);
    std::vector<std::vector<uint8_t>> after;
    for (size_t i = 0; i < keys.size(); ++i) after.emplace_back(&arr.bytes[i * width], &arr.bytes[(i + 1) * width]);
    for (size_t i = 1; i < after.size(); ++i) EXPECT_LE(arr.key(i - 1), arr.key(i));
    // The sort need not keep equal keys in input order, so both lists are ordered by whole element
    // before comparing. A tail parted from its key would still show up as a difference.
    std::sort(elements.begin(), elements.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, elements);
  }
}

// Sorts descriptors that point at records instead of the records themselves, using the engine's
// own comparison. The single key covers the whole four-byte record.
class DescriptorSortTest : public ::testing::Test {
 protected:
  void SetUp() override { e.keys.entries[e.keys.count++] = {1, 4, KEY_CHA, 0}; }
  // 5000 four-digit records; `order` gives each record's key.
  std::vector<RecordDescriptor> run(const std::vector<uint32_t>& order) {
    // Sized in full before any descriptor points into it, because growing the vector could move
    // the bytes. A later call to run reuses this storage, so descriptors from an earlier call must
    // not be used after it.
    records_.assign(order.size() * 4, 0);
    std::vector<RecordDescriptor> d(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      // Leading zeros make character order agree with numeric order: 42 is stored as "0042".
      std::snprintf(text_, sizeof text_, "%04u", order[i] % 10000);
      std::memcpy(&records_[i * 4], text_, 4);
      d[i] = {&records_[i * 4], 4, static_cast<uint32_t>(i + 1), 1};
    }
    return d;
  }
  // Has to be declared before the engine: members are constructed in declaration order, and the
  // engine takes the services in its constructor.
  testing::FaultInjectingServices services;
  Engine e{services, kEarlierDos};
  std::vector<uint8_t> records_;
  char text_[16] = {};
};

int by_records(const void* a, const void* b, void* context) {
  return static_cast<Engine*>(context)->compare_records(*static_cast<const RecordDescriptor*>(a),
                                                               *static_cast<const RecordDescriptor*>(b));
}

TEST_F(DescriptorSortTest, SortedAndReverseRunsOfFiveThousand) {
  std::vector<uint32_t> ascending(5000);
  std::iota(ascending.begin(), ascending.end(), 0u);
  std::vector<uint32_t> descending(ascending.rbegin(), ascending.rend());
  std::vector<uint32_t> equal(5000, 42);
  for (const auto* order : {&ascending, &descending, &equal}) {
    std::vector<RecordDescriptor> d = run(*order);
    uint16_t deepest = quick_sort(d.data(), 5000, sizeof(RecordDescriptor), by_records, &e);
    EXPECT_LE(deepest, 13);  // log2(5000), far inside the 25 entries
    EXPECT_LT(deepest, kPartitionStackSize);
    for (size_t i = 1; i < d.size(); ++i) {
      ASSERT_LT(e.compare_records(d[i - 1], d[i]), 0) << i;  // keys, then input order
    }
  }
}

// Key 10 is held by records 2, 4 and 8, which must come out in that order. A quicksort alone would
// not ensure this; the comparison settles equal keys by sequence number.
TEST_F(DescriptorSortTest, EqualKeysKeepInputOrder) {
  std::vector<uint32_t> keys{30, 10, 20, 10, 30, 0, 20, 10};
  std::vector<RecordDescriptor> d = run(keys);
  quick_sort(d.data(), static_cast<uint16_t>(d.size()), sizeof(RecordDescriptor), by_records, &e);
  std::vector<uint32_t> sequences;
  for (const auto& r : d) sequences.push_back(r.sequence);
  EXPECT_EQ(sequences, (std::vector<uint32_t>{6, 2, 4, 8, 3, 7, 1, 5}));
}

// A comparator that is no consistent order must not take a scan outside the
// array: the sort still ends with every element present once.
int erratic(const void*, const void*, void* context) {
  // Yields -1, 0 or 1 from a generator that moves on with each call, so the same pair can get a
  // different answer the next time.
  auto* state = static_cast<uint32_t*>(context);
  *state = *state * 1103515245u + 12345u;
  return static_cast<int>((*state >> 16) % 3) - 1;
}
// Says "greater" even for an element compared with itself, so a scan that waits for an equal or
// smaller answer gets none.
int always_after(const void*, const void*, void*) { return 1; }
int always_before(const void*, const void*, void*) { return -1; }

// Any compare costs n log n calls, not n squared: a key type that finds every
// record greater than every other used to split off one element at a time.
struct Counted {
  ElementCompare inner;
  uint32_t state = 1;
  uint64_t calls = 0;
};
// Passes its own state on as the inner context. Of the comparators used here, erratic is the one
// that reads it.
int counted(const void* a, const void* b, void* context) {
  auto* c = static_cast<Counted*>(context);
  ++c->calls;
  return c->inner(a, b, &c->state);
}
int keys_ascending(const void* a, const void* b, void*) { return std::memcmp(a, b, 2); }

TEST(QuickSort, AnyCompareCostsNLogNCalls) {
  // 65535 is the largest count a 16-bit parameter can carry.
  for (uint16_t n : {uint16_t{5000}, uint16_t{65535}}) {
    double n_log_n = n * std::log2(static_cast<double>(n));
    std::vector<uint16_t> keys(n);
    std::iota(keys.begin(), keys.end(), uint16_t{0});
    for (auto compare : {always_after, always_before, erratic, keys_ascending}) {
      Array arr(12, keys);
      Counted c{compare};
      quick_sort(arr.bytes.data(), n, 12, counted, &c);
      SCOPED_TRACE(n);
      // For 5000 elements the limit is about 491,500 calls, while n squared would be 25,000,000.
      EXPECT_LT(c.calls, static_cast<uint64_t>(8 * n_log_n));  // n squared is 400 to 4000 times that
      std::vector<uint16_t> after;
      for (uint16_t i = 0; i < n; ++i) after.push_back(arr.key(i));
      if (compare == keys_ascending) {
        EXPECT_EQ(after, keys);
      } else {
        // A comparator without a consistent order promises no particular result, so the check is
        // that the distinct keys are still there, once each.
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, keys);
      }
    }
  }
}

TEST_F(DescriptorSortTest, AnAlwaysGreaterKeyTypeStaysNLogN) {
  // FL of 3 bytes: neither float nor double, every record compares greater.
  e.keys.entries[0] = {1, 3, KEY_FL, 0};
  std::vector<uint32_t> order(5000);
  std::iota(order.begin(), order.end(), 0u);
  std::vector<RecordDescriptor> d = run(order);
  struct Context {
    Engine* engine;
    uint64_t calls = 0;
  } context{&e};
  // Captures nothing, so it converts to a plain function pointer; the engine and the counter
  // travel in the context instead.
  auto compare = [](const void* a, const void* b, void* p) {
    auto* c = static_cast<Context*>(p);
    ++c->calls;
    return by_records(a, b, c->engine);
  };
  quick_sort(d.data(), 5000, sizeof(RecordDescriptor), compare, &context);
  // The limit is 520,000 calls, with 13 as log2(5000) rounded up.
  EXPECT_LT(context.calls, 8u * 5000u * 13u);
  std::vector<uint32_t> sequences;
  for (const auto& r : d) sequences.push_back(r.sequence);
  std::sort(sequences.begin(), sequences.end());
  for (uint32_t i = 0; i < 5000; ++i) ASSERT_EQ(sequences[i], i + 1);
}

TEST_F(DescriptorSortTest, ConsistentOrdersGiveTheOneSortedResult) {
  // Orders that drive the partitions deep or shallow: every one ends in key
  // order with equal keys in input order, as any correct sort would leave them.
  std::vector<std::vector<uint32_t>> orders;
  std::vector<uint32_t> organ(5000);
  // Rises from 0 to 2499 and falls back to 0, so each key occurs twice: positions 2499 and 2500
  // both hold 2499.
  for (uint32_t i = 0; i < 5000; ++i) organ[i] = i < 2500 ? i : 4999 - i;
  orders.push_back(organ);
  std::vector<uint32_t> few(5000);
  // 7919 leaves 2 when divided by 3, so the keys repeat as 0, 2, 1.
  for (uint32_t i = 0; i < 5000; ++i) few[i] = (i * 7919u) % 3;
  orders.push_back(few);
  std::vector<uint32_t> shuffled(5000);
  std::iota(shuffled.begin(), shuffled.end(), 0u);
  std::mt19937 random(7);
  // The order std::shuffle produces may differ between libraries, so the result is checked against
  // a reference sort and not a fixed list.
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  orders.push_back(shuffled);
  for (const auto& order : orders) {
    std::vector<RecordDescriptor> d = run(order);
    std::vector<RecordDescriptor> expected = d;
    // The reference looks at the key bytes alone and relies on stable_sort for ties. The engine's
    // comparison has to reach the same order through its sequence numbers.
    std::stable_sort(expected.begin(), expected.end(), [&](const RecordDescriptor& x, const RecordDescriptor& y) {
      return std::memcmp(x.record, y.record, 4) < 0;
    });
    quick_sort(d.data(), 5000, sizeof(RecordDescriptor), by_records, &e);
    for (size_t i = 0; i < d.size(); ++i) ASSERT_EQ(d[i].sequence, expected[i].sequence) << i;
  }
}

TEST(QuickSort, InconsistentComparatorsStayInBounds) {
  for (auto compare : {erratic, always_after, always_before}) {
    std::vector<uint16_t> keys(1000);
    std::iota(keys.begin(), keys.end(), uint16_t{0});
    Array arr(6, keys);
    uint32_t state = 1;
    // The result cannot be checked for order. An element lost or doubled by a stray exchange would
    // change the sorted key list below.
    quick_sort(arr.bytes.data(), arr.count(), 6, compare, &state);
    std::vector<uint16_t> after;
    for (uint16_t i = 0; i < arr.count(); ++i) after.push_back(arr.key(i));
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, keys);
  }
}

}  // namespace
}  // namespace engine::earlier
