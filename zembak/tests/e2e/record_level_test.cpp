// The record-level sort through the library's S_1RAAT entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sort_engine.h"
#include "temp_dir.h"

namespace {

class RecordLevelE2eTest : public ::testing::Test {
 protected:
  // Data must fit the 4096 bytes of area. Without data the length goes in as 0, so after a RETURN
  // it holds what the engine stored.
  uint16_t call(uint16_t op, const std::string& data = "") {
    std::memcpy(area, data.data(), data.size());
    length = static_cast<uint16_t>(data.size());
    return S_1RAAT(op, area, &length, &status);
  }
  std::vector<std::string> drain(uint16_t* last) {
    // Stops at the first nonzero status and hands it back through last, so the caller can tell the
    // end of the data from a failure.
    std::vector<std::string> out;
    while ((*last = call(RECORD_OP_RETURN)) == 0) out.emplace_back(area, length);
    return out;
  }

  common::testing::TempDir dir;
  char area[4096] = {};
  uint16_t length = 0;
  uint16_t status = 0;
};

TEST_F(RecordLevelE2eTest, ReleasesAndReturnsThroughWorkFiles) {
  ASSERT_EQ(call(RECORD_OP_OPEN, "WORK(" + dir.work_prefix() + ") SORT(1,4,CHA,A,6,3,CHA,D) CORE(60)"), 0);
  std::mt19937 random(11);
  std::vector<std::string> records;
  for (int i = 0; i < 50000; ++i) {
    char r[32];
    int n = std::snprintf(r, sizeof r, "%04u %03u %06d", static_cast<unsigned>(random() % 100),
                          static_cast<unsigned>(random() % 10), i);
    records.emplace_back(r, static_cast<size_t>(n));
    ASSERT_EQ(call(RECORD_OP_RELEASE, records.back()), 0);
  }
  // The second key starts at column 6, offset 5. The 100 by 10 key pairs are shared by about 50
  // records each, so the serial number shows whether ties keep their release order.
  std::stable_sort(records.begin(), records.end(), [](const std::string& a, const std::string& b) {
    int c = a.compare(0, 4, b, 0, 4);
    return c != 0 ? c < 0 : a.compare(5, 3, b, 5, 3) > 0;
  });
  uint16_t last = 0;
  EXPECT_TRUE(drain(&last) == records);
  EXPECT_EQ(last, STATUS_END_OF_DATA);
  // Reporting the end of the data also closed the sort, so no CLOSE is needed.
  EXPECT_EQ(call(RECORD_OP_RETURN), STATUS_NOT_OPEN);
  EXPECT_TRUE(dir.entries().empty());
}

TEST_F(RecordLevelE2eTest, CloseDeletesTheWorkFiles) {
  ASSERT_EQ(call(RECORD_OP_OPEN, "WORK(" + dir.work_prefix() + ") SORT(1,1,CHA,A) CORE(60)"), 0);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(call(RECORD_OP_RELEASE, "record " + std::to_string(i)), 0);
  // Files must exist before the CLOSE, or the empty directory after it would prove nothing.
  EXPECT_FALSE(dir.entries().empty());
  EXPECT_EQ(call(RECORD_OP_CLOSE), 0);
  EXPECT_TRUE(dir.entries().empty());
  EXPECT_EQ(call(RECORD_OP_RELEASE, "x"), STATUS_NOT_OPEN);
}

}  // namespace
