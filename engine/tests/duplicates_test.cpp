// The duplicate and SUM filter over small sorted streams, delivering to a
// record-level caller's area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine.h"
#include "fault_services.h"

namespace engine {
namespace {

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override { setup(e); }
  void TearDown() override { detach(e); }

  void setup(Engine& engine) {
    engine.duplicate_filter_active = 1;
    engine.conflict[FLAG_RECORD_LEVEL] = 1;
    engine.given[GIVEN_DUPO] = 1;
    engine.held_buffer = held_.data();
    engine.held_buffer_size = static_cast<uint32_t>(held_.size());
    engine.record_area = area_.data();
    engine.record_length_ref = &area_length_;
    engine.dup_fields.entries[0] = {1, 1};
    engine.dup_fields.count = 1;
  }
  // The buffers belong to the test, not to the engine's memory.
  static void detach(Engine& engine) {
    engine.held_buffer = nullptr;
    engine.record_area = nullptr;
    engine.record_length_ref = nullptr;
  }

  // Passes the stream through the filter as the record-level RETURN does and
  // gives back the records delivered, in order.
  std::vector<std::string> run(const std::vector<std::string>& stream, Engine* target = nullptr) {
    Engine& engine = target ? *target : e;
    std::vector<std::string> out;
    auto take = [&]() {
      if (engine.filter_result == FILTER_DELIVERED_HELD) {
        out.emplace_back(reinterpret_cast<const char*>(area_.data()), area_length_);
      }
    };
    uint32_t sequence = 0;
    for (const std::string& r : stream) {
      std::string copy = r;  // the record stays put only for the call, like a merge buffer
      RecordDescriptor d{reinterpret_cast<uint8_t*>(copy.data()), static_cast<uint16_t>(copy.size()), ++sequence, 1};
      EXPECT_TRUE(engine.filter_duplicates(d));
      if (engine.filter_result == FILTER_DELIVER) out.push_back(copy);
      take();
      copy.assign(copy.size(), '?');
    }
    engine.end_of_stream_call = 1;
    engine.end_of_data = 1;
    EXPECT_TRUE(engine.filter_duplicates(RecordDescriptor{}));
    EXPECT_EQ(engine.end_of_stream_call, 0);
    take();
    return out;
  }

  using Stream = std::vector<std::string>;
  const Stream sorted_{"A1", "A2", "B1", "C1", "C2", "C3"};

  testing::FaultInjectingServices services;
  Engine e{services};
  std::vector<uint8_t> held_ = std::vector<uint8_t>(100);
  std::vector<uint8_t> area_ = std::vector<uint8_t>(100);
  uint16_t area_length_ = 0;
};

TEST_F(FilterTest, Modes) {
  EXPECT_EQ(run(sorted_), (Stream{"A1", "B1", "C1"}));
  e.record_held = 0;
  e.given[GIVEN_DUPE] = 1;
  EXPECT_EQ(run(sorted_), (Stream{"B1"}));
  e.record_held = 0;
  e.given[GIVEN_DUPI] = 1;
  EXPECT_EQ(run(sorted_), (Stream{"A1", "A2", "C1", "C2", "C3"}));
}

TEST_F(FilterTest, ModePrecedence) {
  e.given[GIVEN_DUPO] = 1;
  e.given[GIVEN_DUPE] = 1;
  EXPECT_EQ(run(sorted_), (Stream{"B1"}));  // DUPE over DUPO
  e.record_held = 0;
  e.given[GIVEN_DUPE] = 0;
  e.given[GIVEN_DUPI] = 1;
  EXPECT_EQ(run(sorted_), (Stream{"A1", "A2", "C1", "C2", "C3"}));  // DUPI over DUPO
}

TEST_F(FilterTest, MinimumGroupSize) {
  e.group_minimum = 2;
  EXPECT_EQ(run(sorted_), (Stream{"A1", "C1"}));
  e.record_held = 0;
  e.group_minimum = 4;
  EXPECT_EQ(run(sorted_), Stream{});
}

TEST_F(FilterTest, GroupCounts) {
  std::string a1 = "A1";
  std::string a2 = "A2";
  EXPECT_TRUE(e.filter_duplicates({reinterpret_cast<uint8_t*>(a1.data()), 2, 1, 1}));
  EXPECT_EQ(e.group_count, 1u);
  EXPECT_EQ(e.filter_result, FILTER_NOTHING);
  EXPECT_TRUE(e.filter_duplicates({reinterpret_cast<uint8_t*>(a2.data()), 2, 2, 1}));
  EXPECT_EQ(e.group_count, 2u);
  // The held record is a copy: the caller's record may go.
  a1 = "ZZ";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(e.held_descriptor.record), e.held_descriptor.length), "A1");
  EXPECT_EQ(e.held_descriptor.sequence, 1u);
}

TEST_F(FilterTest, EmptyStreamAndSingleRecords) {
  for (uint8_t mode : {GIVEN_DUPO, GIVEN_DUPE, GIVEN_DUPI}) {
    Engine engine{services};
    setup(engine);
    engine.given[mode] = 1;
    EXPECT_EQ(run({}, &engine), Stream{});
    EXPECT_EQ(engine.final_flush_done, 1);
    EXPECT_EQ(engine.end_of_data, 1);  // nothing delivered: the end stands
    detach(engine);
  }
  EXPECT_EQ(run({"X1"}), (Stream{"X1"}));
  EXPECT_EQ(e.end_of_data, 0);  // the last record comes before the end
}

TEST_F(FilterTest, InactiveOrWritingWorkFilePassesEverything) {
  e.duplicate_filter_active = 0;
  EXPECT_EQ(run(sorted_), sorted_);
  EXPECT_EQ(e.final_flush_done, 0);
  e.duplicate_filter_active = 1;
  e.writing_work_file = 1;
  EXPECT_EQ(run(sorted_), sorted_);
  EXPECT_EQ(e.record_held, 0);
  // The end-of-stream call never delivers its descriptor.
  e.end_of_stream_call = 1;
  EXPECT_TRUE(e.filter_duplicates(RecordDescriptor{}));
  EXPECT_EQ(e.filter_result, FILTER_NOTHING);
}

TEST_F(FilterTest, DuplicateFields) {
  // Fields 2-3 and the third delimited field.
  e.dup_fields.entries[0] = {2, 2};
  e.dup_fields.entries[1] = {3, kLengthDelimited};
  e.dup_fields.count = 2;
  EXPECT_EQ(run({"1AB,x,k\r\n", "2AB,y,k\r\n", "3AB,y,m\r\n"}), (Stream{"1AB,x,k\r\n", "3AB,y,m\r\n"}));
  // A to-end field runs to each record's own end: a shorter equal start differs.
  e.record_held = 0;
  e.dup_fields.entries[0] = {2, kLengthToEnd};
  e.dup_fields.count = 1;
  EXPECT_EQ(run({"xAB", "yAB", "xABC", "A"}), (Stream{"xAB", "xABC", "A"}));
}

TEST_F(FilterTest, Sum) {
  e.given[GIVEN_SUM] = 1;
  e.sum_fields.entries[0] = {2, 1, SUM_PD};
  e.sum_fields.entries[1] = {3, 2, SUM_BIN};
  e.sum_fields.count = 2;
  Stream out = run({std::string("A\x1C\x00\xFF", 4), std::string("A\x2C\x00\x01", 4), std::string("A\x3C\x01\x00", 4),
                    std::string("B\x5C\x00\x07", 4)});
  EXPECT_EQ(out, (Stream{std::string("A\x6C\x02\x00", 4), std::string("B\x5C\x00\x07", 4)}));
}

TEST_F(FilterTest, SumFieldOutsideARecordIsLeftAlone) {
  e.given[GIVEN_SUM] = 1;
  e.sum_fields.entries[0] = {2, 2, SUM_BIN};
  e.sum_fields.count = 1;
  Stream out = run({std::string("A\x00\x01", 3), std::string("A\x00", 2), std::string("A\x00\x02", 3)});
  EXPECT_EQ(out, (Stream{std::string("A\x00\x03", 3)}));
}

TEST_F(FilterTest, RecordLongerThanHeldBuffer) {
  e.held_buffer_size = 2;
  std::string r = "ABC";
  EXPECT_FALSE(e.filter_duplicates({reinterpret_cast<uint8_t*>(r.data()), 3, 1, 1}));
  EXPECT_EQ(e.status, STATUS_RECORD_EXCEEDS_HOLD_BUFFER);
  EXPECT_EQ(e.step_failed, 1);
  EXPECT_EQ(e.record_held, 0);
}

TEST_F(FilterTest, SeveralPassesKeepTheHeldRecord) {
  // No end-of-stream call between two passes of one stream: the group spans them.
  for (const char* r : {"A1", "A2"}) {
    std::string copy = r;
    ASSERT_TRUE(e.filter_duplicates({reinterpret_cast<uint8_t*>(copy.data()), 2, 1, 1}));
  }
  EXPECT_EQ(run({"A3", "B1"}), (Stream{"A1", "B1"}));
}

TEST_F(FilterTest, EarlierLevelCountsInSixteenBits) {
  Engine earlier{services, kEarlierDos};
  setup(earlier);
  earlier.group_minimum = 0x10002;  // DUPC(n) is 16-bit there: 2
  EXPECT_EQ(run(sorted_, &earlier), (Stream{"A1", "C1"}));
  // A very large group is never counted as a small one.
  std::string a = "A1";
  earlier.record_held = 0;
  ASSERT_TRUE(earlier.filter_duplicates({reinterpret_cast<uint8_t*>(a.data()), 2, 1, 1}));
  earlier.group_count = 0xFFFF;
  ASSERT_TRUE(earlier.filter_duplicates({reinterpret_cast<uint8_t*>(a.data()), 2, 2, 1}));
  EXPECT_EQ(earlier.group_count, 0xFFFFu);
  detach(earlier);
  e.group_count = 0xFFFF;
  e.record_held = 1;
  e.held_descriptor = {held_.data(), 2, 1, 1};
  held_[0] = 'A';
  ASSERT_TRUE(e.filter_duplicates({reinterpret_cast<uint8_t*>(a.data()), 2, 3, 1}));
  EXPECT_EQ(e.group_count, 0x10000u);
}

}  // namespace
}  // namespace engine
