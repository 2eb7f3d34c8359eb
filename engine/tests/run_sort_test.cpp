// The run sort, as jobs: the order a run leaves sort_run in.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "flow_fixture.h"

namespace engine {
namespace {

class RunSortTest : public FlowTest {};

TEST_F(RunSortTest, EqualKeysKeepTheirInputOrder) {
  ASSERT_EQ(run(in("eq", "b1\r\na2\r\nb3\r\na4\r\nb5\r\n"), "SORT(1,1,CHA,A)"), 0);
  EXPECT_EQ(out(), "a2\r\na4\r\nb1\r\nb3\r\nb5\r\n");
  ASSERT_EQ(run(dir.file("eq"), "SORT(1,1,CHA,D)"), 0);
  EXPECT_EQ(out(), "b1\r\nb3\r\nb5\r\na2\r\na4\r\n");
}

// Records "<digit><zone byte><number>\r\n", numbered from 1: the digit from
// a few values, so that many records share it, and the zone byte's high half
// in each of ZD's three sign classes: 3 positive, 4 negative, 1 and 5
// neither. A field of neither class compares inverted with a positive field
// of greater bytes and with a negative one of lesser bytes, while those
// compare greater and less than it.
std::string zoned_records(int count) {
  static const char kZones[] = {0x30, 0x40, 0x50, 0x10};
  std::string out;
  uint32_t state = 1;
  for (int i = 1; i <= count; ++i) {
    state = state * 1103515245u + 12345u;
    const uint32_t r = state >> 16;
    char number[12];
    std::snprintf(number, sizeof number, "%03d", i);
    out += static_cast<char>('0' + r % 4);
    out += static_cast<char>(kZones[(r >> 4) % 4] + (r >> 8) % 10);
    out += std::string(number) + "\r\n";
  }
  return out;
}

// The numbers of the records of an output, in their order.
std::vector<int> record_numbers(const std::string& output) {
  std::vector<int> numbers;
  for (size_t at = 0; at + 7 <= output.size(); at += 7) numbers.push_back(std::stoi(output.substr(at + 2, 3)));
  return numbers;
}

// ZD compares a field of neither sign class inverted whatever the other
// field's class, so a run of such keys has no one sorted order: the order it
// leaves in is that of the very compares the run sort makes. Pinned for each
// level, for a ZD first key (descriptors sorted as they are), for a ZD key
// behind a CHA key (entries that carry the CHA key's prefix), and for an FL
// key of 3 bytes, which finds every record greater than every other and so
// drives the sorts onto their heap sort.
TEST_F(RunSortTest, KeysWithoutAConsistentOrderKeepTheirPinnedOrder) {
  const std::string inputs = in("zoned", zoned_records(60));
  struct Case {
    const char* what;
    EngineVariant variant;
    const char* control;
    std::vector<int> expected;
  } cases[] = {
      {"later level, ZD key", kLaterDos, "SORT(1,2,ZD,A)",
       {4, 12, 35, 48, 58, 6, 8, 7, 37, 55, 20, 49, 54, 18, 34, 21, 28, 32, 43, 56, 44, 60, 59, 25, 33, 26, 29, 47, 42,
        14, 40, 9, 51, 52, 45, 36, 46, 53, 30, 38, 17, 3, 57, 31, 39, 41, 1, 50, 23, 24, 27, 22, 19, 16, 10, 15, 11, 13,
        5, 2}},
      {"later level, CHA then ZD", kLaterDos, "SORT(1,1,CHA,A,2,1,ZD,D)",
       {41, 13, 31, 30, 53, 9, 52, 14, 40, 42, 11, 3, 17, 38, 51, 19, 47, 59, 43, 39, 60, 15, 28, 32, 2, 10, 56, 22, 1,
        50, 57, 46, 49, 55, 7, 37, 34, 26, 29, 33, 21, 20, 16, 27, 18, 36, 8, 5, 23, 24, 45, 6, 48, 25, 54, 4, 44, 58,
        35, 12}},
      {"later level, FL of 3 bytes", kLaterDos, "SORT(1,3,FL,D)",
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
        32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59,
        1, 60}},
      {"earlier level, ZD key", kEarlierDos, "SORT(1,2,ZD,A)",
       {25, 12, 4, 44, 35, 48, 58, 37, 55, 20, 49, 34, 28, 32, 43, 54, 6, 45, 8, 36, 21, 18, 33, 7, 26, 29, 46, 22, 10,
        56, 2, 15, 39, 47, 60, 59, 11, 42, 14, 19, 40, 9, 52, 51, 53, 30, 38, 17, 3, 57, 1, 50, 23, 24, 16, 27, 5, 31,
        13, 41}},
      {"earlier level, CHA then ZD", kEarlierDos, "SORT(1,1,CHA,A,2,1,ZD,D)",
       {41, 13, 31, 30, 53, 9, 52, 14, 40, 42, 38, 51, 3, 17, 11, 19, 47, 39, 15, 59, 43, 60, 28, 32, 50, 1, 57, 2, 10,
        56, 22, 21, 34, 20, 49, 37, 46, 7, 55, 26, 29, 33, 5, 16, 27, 23, 24, 18, 36, 8, 45, 6, 48, 58, 12, 35, 25, 54,
        4, 44}},
      {"earlier level, FL of 3 bytes", kEarlierDos, "SORT(1,3,FL,D)",
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 41, 43, 45, 47, 49, 51, 53, 55, 57, 59, 1,
        32, 33, 34, 35, 36, 37, 38, 39, 21, 40, 22, 42, 23, 44, 24, 46, 25, 48, 26, 50, 27, 52, 28, 54, 29, 56, 30, 58,
        31, 60}},
  };
  for (const Case& c : cases) {
    uint32_t count = 0;
    ASSERT_EQ(run(inputs, c.control, &count, c.variant), 0) << c.what;
    EXPECT_EQ(count, 60u) << c.what;
    EXPECT_EQ(record_numbers(out()), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace engine
