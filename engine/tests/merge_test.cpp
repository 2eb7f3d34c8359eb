// Run targets, work files and the merge, over hand-made work files.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "flow_fixture.h"

namespace engine {
namespace {

class MergeTest : public FlowTest {
 protected:
  // A job with a one-byte CHA key and `handles` handles, its work files in
  // the test directory.
  Engine& sorting(uint16_t handles = 6, EngineVariant variant = kLaterDos, const std::string& extra = "") {
    return ready("SORT(1,1,CHA,A) " + extra, handles, variant);
  }
  void write_work(int number, const std::vector<WorkRecord>& records) {
    common::testing::write_file(work_name(e().work_suffix(static_cast<uint16_t>(number))), work_file_bytes(records));
  }
  std::vector<WorkRecord> work(int number) {
    return work_file_records(common::testing::read_file(work_name(e().work_suffix(static_cast<uint16_t>(number)))));
  }
  using FlowTest::work;
  // Every record a record-level merge of the work files hands out.
  std::vector<WorkRecord> drain(bool expect_success = true) {
    std::vector<WorkRecord> out;
    e().conflict[FLAG_RECORD_LEVEL] = 1;
    e().merge_start = 1;
    while (e().next_merged_record() && !e().end_of_data) {
      const RecordDescriptor& d = e().merged_record;
      out.push_back({std::string(reinterpret_cast<const char*>(d.record), d.length), d.sequence});
    }
    if (expect_success) {
      EXPECT_EQ(e().step_failed, 0) << e().status;
    }
    return out;
  }
};

TEST_F(MergeTest, IntermediateMergesWithSixHandles) {
  sorting(6);
  // Four work files: merged into file 1.
  write_work(1, {{"b", 2}, {"d", 4}});
  write_work(2, {{"a", 1}, {"e", 5}});
  write_work(3, {{"c", 3}});
  write_work(4, {{"b", 6}});
  e().work_file_count = 4;
  ASSERT_TRUE(e().merge_work_files_partial()) << e().status;
  EXPECT_EQ(e().merge_start, 1);
  EXPECT_EQ(e().work_file_count, 1);
  EXPECT_EQ(work(1), (std::vector<WorkRecord>{{"a", 1}, {"b", 2}, {"b", 6}, {"c", 3}, {"d", 4}, {"e", 5}}));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"sw000123.00", "sw000123.001"}));
  EXPECT_EQ(e().current_block, e().memory_blocks[0]);
  EXPECT_EQ(e().descriptor_count, 0u);

  // Then files 2 to 4 into file 2, 3 to 4 into file 3, and all of 1 to 4 into file 1.
  struct Step {
    uint16_t first_new;
    uint16_t merge_start;
  } steps[] = {{2, 2}, {3, 3}, {4, 1}};
  uint32_t sequence = 100;
  for (const Step& s : steps) {
    for (uint16_t k = s.first_new; k <= 4; ++k) write_work(k, {{"z", ++sequence}});
    e().work_file_count = 4;
    auto untouched = work(1);
    ASSERT_TRUE(e().merge_work_files_partial()) << e().status;
    EXPECT_EQ(e().merge_start, s.merge_start);
    EXPECT_EQ(e().work_file_count, s.merge_start);
    if (s.merge_start > 1) {
      EXPECT_EQ(work(1), untouched);
    }
  }
  auto all = work(1);
  EXPECT_EQ(all.size(), 12u);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const WorkRecord& a, const WorkRecord& b) {
    return a.bytes != b.bytes ? a.bytes < b.bytes : a.sequence < b.sequence;
  }));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"sw000123.00", "sw000123.001"}));
}

TEST_F(MergeTest, EqualKeysComeOutBySequenceBeyond65535) {
  sorting(6);
  write_work(1, {{"k", 3}, {"k", 70000}, {"m", 1}});
  write_work(2, {{"k", 65536}, {"k", 200000}});
  write_work(3, {{"k", 1}, {"k", 65535}});
  e().work_file_count = 3;
  EXPECT_EQ(drain(), (std::vector<WorkRecord>{{"k", 1}, {"k", 3}, {"k", 65535}, {"k", 65536}, {"k", 70000},
                                              {"k", 200000}, {"m", 1}}));
  // The finished merge deleted the files.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"sw000123.00"});
}

TEST_F(MergeTest, EarlierLevelMergesTheSame) {
  sorting(6, kEarlierDos);
  write_work(1, {{"a", 1}, {"c", 5}, {"e", 9}});
  write_work(2, {{"b", 2}, {"b", 3}, {"f", 8}});
  write_work(3, {{"d", 4}, {"g", 7}});
  e().work_file_count = 3;
  EXPECT_EQ(drain(), (std::vector<WorkRecord>{{"a", 1}, {"b", 2}, {"b", 3}, {"c", 5}, {"d", 4}, {"e", 9},
                                              {"f", 8}, {"g", 7}}));
}

TEST_F(MergeTest, ReinsertionMovesTheFrontStreamToItsPlace) {
  // Streams 0..3 with current records a, b, c, d; the front stream moves on to x.
  for (EngineVariant variant : {kLaterDos, kEarlierDos}) {
    sorting(6, variant);
    std::vector<std::string> bytes = {work_file_bytes({{"c", 1}}), work_file_bytes({{"b", 2}}),
                                      work_file_bytes({{"d", 3}}), work_file_bytes({{"e", 4}})};
    for (int i = 0; i < 4; ++i) e().streams[i].record = reinterpret_cast<uint8_t*>(bytes[i].data());
    e().merge_start = 1;
    e().active_streams = 4;
    e().stream_order = {0, 1, 2, 3};  // c first (it was a moment ago), then b, d, e
    e().place_front_stream();
    EXPECT_EQ((std::vector<uint16_t>(e().stream_order.begin(), e().stream_order.begin() + 4)),
              (std::vector<uint16_t>{1, 0, 2, 3}));
    bytes[1] = work_file_bytes({{"z", 9}});  // b's stream moves on past d and e
    e().streams[1].record = reinterpret_cast<uint8_t*>(bytes[1].data());
    e().place_front_stream();
    EXPECT_EQ((std::vector<uint16_t>(e().stream_order.begin(), e().stream_order.begin() + 4)),
              (std::vector<uint16_t>{0, 2, 3, 1}));
    e().place_front_stream();  // c still sorts first: it stays
    EXPECT_EQ(e().stream_order[0], 0);
  }
}

// The earlier level moves the front stream back by adjacent exchanges until
// it no longer sorts after the stream behind it.
TEST_F(MergeTest, EarlierLevelReinsertsByExchanges) {
  sorting(6, kEarlierDos);
  struct Case {
    const char* what;
    WorkRecord front;  // the front stream's next record
    uint16_t merge_start;
    std::vector<uint16_t> order;  // positions 0 to 3 afterwards
  } cases[] = {
      {"sorts after two of the others: back two positions", {"d", 5}, 1, {1, 2, 0, 3}},
      {"still sorts first: stays", {"a", 5}, 1, {0, 1, 2, 3}},
      {"after the last: to the back", {"f", 5}, 1, {1, 2, 3, 0}},
      {"an equal key with a higher sequence passes it", {"c", 9}, 1, {1, 2, 0, 3}},
      {"an equal key with a lower sequence stays before it", {"c", 1}, 1, {1, 0, 2, 3}},
      // After intermediate merges the order starts at merge_start - 1; the
      // position before it is not touched.
      {"from merge_start 2", {"d", 5}, 2, {3, 1, 2, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> bytes = {work_file_bytes({c.front}), work_file_bytes({{"b", 2}}),
                                      work_file_bytes({{"c", 3}}), work_file_bytes({{"e", 4}})};
    for (int i = 0; i < 4; ++i) e().streams[i].record = reinterpret_cast<uint8_t*>(bytes[i].data());
    e().merge_start = c.merge_start;
    e().active_streams = 4;
    e().stream_order = c.merge_start == 1 ? std::array<uint16_t, kMaxHandles>{0, 1, 2, 3}
                                          : std::array<uint16_t, kMaxHandles>{3, 0, 1, 2};
    e().place_front_stream();
    EXPECT_EQ((std::vector<uint16_t>(e().stream_order.begin(), e().stream_order.begin() + 4)), c.order) << c.what;
  }
}

TEST_F(MergeTest, RecordsNearTheBufferEndAreReadAgain) {
  sorting(6, kLaterDos, "CORE(0) ");
  ASSERT_EQ(e().block_size, 61152u);
  // The second record starts 100 bytes in; 60000 bytes fit well in the buffer.
  write_work(1, {{std::string(94, 'a'), 1}, {std::string(60000, 'b'), 2}, {std::string(5000, 'c'), 3}});
  e().work_file_count = 1;
  int seeks = services.calls(Op::seek);
  e().conflict[FLAG_RECORD_LEVEL] = 1;
  e().merge_start = 1;
  ASSERT_TRUE(e().next_merged_record());
  ASSERT_TRUE(e().next_merged_record());
  EXPECT_EQ(e().merged_record.length, 60000);
  EXPECT_EQ(services.calls(Op::seek), seeks);  // taken from the buffer
  ASSERT_TRUE(e().next_merged_record());       // "c" does not end inside the buffer: read again
  EXPECT_EQ(services.calls(Op::seek), seeks + 1);
  EXPECT_EQ(e().merged_record.record, e().memory_blocks[0] + 6);
  EXPECT_EQ(e().merged_record.length, 5000);

  // A record that ends fewer than 6 bytes before the buffer's end is read again too.
  sorting(6, kLaterDos, "CORE(0) ");
  write_work(1, {{std::string(94, 'a'), 1}, {std::string(61045, 'b'), 2}, {"c", 3}});
  e().work_file_count = 1;
  seeks = services.calls(Op::seek);
  auto records = drain();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].bytes.size(), 61045u);
  EXPECT_EQ(records[2], (WorkRecord{"c", 3}));
  EXPECT_EQ(services.calls(Op::seek), seeks + 1);
}

TEST_F(MergeTest, AFileEndingExactlyAtABufferLoadEnds) {
  sorting(6, kLaterDos, "CORE(16) ");  // 1024-byte buffers
  // The second record, read again from its start, fills a whole load and
  // ends the file: the next load is empty.
  write_work(1, {{"a", 1}, {std::string(1018, 'b'), 2}});
  write_work(2, {{"c", 3}});
  e().work_file_count = 2;
  auto records = drain();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].bytes.size(), 1018u);
  EXPECT_EQ(records[2], (WorkRecord{"c", 3}));
}

TEST_F(MergeTest, AnEmptyWorkFileEndsTheDataAtOnce) {
  sorting(6);
  write_work(1, {});
  e().work_file_count = 1;
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(e().end_of_data, 1);
}

TEST_F(MergeTest, StreamNotReadToItsEndMustHoldAFullBlock) {
  sorting(6, kLaterDos, "CORE(16) ");
  write_work(1, {{"a", 1}, {"b", 2}});
  e().work_file_count = 1;
  e().conflict[FLAG_RECORD_LEVEL] = 1;
  e().merge_start = 1;
  ASSERT_TRUE(e().next_merged_record());
  e().streams[0].read_to_end = 0;  // as if the last read had filled the buffer
  EXPECT_FALSE(e().next_merged_record());
  EXPECT_EQ(e().status, STATUS_WORK_BUFFER_SHORT);
}

TEST_F(MergeTest, MergeFailures) {
  struct Case {
    const char* what;
    Op op;
    const char* name;
    int nth;
    uint16_t status;
  } cases[] = {
      {"open a work file", Op::open_read, ".002", 1, STATUS_WORK_OPEN_FAILED},
      {"create X", Op::create, ".00X", 1, STATUS_OUTPUT_OPEN_FAILED},
      {"read a work file", Op::read, ".003", 1, STATUS_WORK_READ_FAILED},
      {"seek back", Op::seek, ".001", 1, STATUS_SEEK_BACK_FAILED},
      {"write X", Op::write, ".00X", 1, STATUS_OUTPUT_WRITE_FAILED},
      {"close X", Op::close, ".00X", 1, STATUS_MERGE_OUTPUT_CLOSE_FAILED},
      {"close a work file", Op::close, ".002", 1, STATUS_WORK_CLOSE_FAILED},
      {"delete a work file", Op::remove, ".003", 1, STATUS_WORK_DELETE_FAILED},
      {"rename X", Op::rename, ".00X", 1, STATUS_WORK_RENAME_FAILED},
  };
  for (const Case& c : cases) {
    sorting(6, kLaterDos, "CORE(16) ");
    write_work(1, {{std::string(600, 'a'), 1}, {std::string(600, 'd'), 4}});  // needs a second load
    write_work(2, {{"b", 2}});
    write_work(3, {{"c", 3}});
    write_work(4, {{"e", 5}});
    e().work_file_count = 4;
    services.fail(c.op, c.nth, c.name);
    EXPECT_FALSE(e().merge_work_files_partial()) << c.what;
    EXPECT_EQ(e().status, c.status) << c.what;
    e().close_job_files();
    EXPECT_EQ(services.open_handles(), 0) << c.what;
  }
}

TEST_F(MergeTest, WorkRecordsThatCannotBeWhole) {
  struct Case {
    const char* what;
    std::string bytes;
    uint16_t status;
  } cases[] = {
      {"longer than the buffer", work_file_bytes({{std::string(1020, 'a'), 1}}), STATUS_WORK_RECORD_EXCEEDS_BUFFER},
      {"cut short at the file's end", work_file_bytes({{"a", 1}, {"bbbb", 2}}).substr(0, 12), STATUS_WORK_READ_FAILED},
      {"a partial header", work_file_bytes({{"a", 1}}).substr(0, 4), STATUS_WORK_READ_FAILED},
  };
  for (const Case& c : cases) {
    sorting(6, kLaterDos, "CORE(16) ");
    common::testing::write_file(work_name('1'), c.bytes);
    e().work_file_count = 1;
    drain(false);
    EXPECT_EQ(e().status, c.status) << c.what;
  }
}

TEST_F(MergeTest, RunTargetsOfAJob) {
  sorting(6);
  // More input follows: the run goes to the next work file.
  e().descriptor_count = 3;
  ASSERT_TRUE(e().choose_run_target());
  EXPECT_EQ(e().file_name, work_name('1'));
  EXPECT_EQ(e().work_file_count, 1);
  EXPECT_TRUE(e().writing_work_file && e().target_open_pending && e().close_target_after_run);
  // An empty run would make an empty work file: it is skipped without a status.
  e().descriptor_count = 0;
  EXPECT_FALSE(e().choose_run_target());
  EXPECT_EQ(e().status, 0);
  EXPECT_EQ(e().work_file_count, 1);
  // The last run with work files: one more work file.
  e().input_ended = 1;
  e().descriptor_count = 1;
  ASSERT_TRUE(e().choose_run_target());
  EXPECT_EQ(e().file_name, work_name('2'));

  // The whole input in one run goes to the output, even when empty.
  ready("SORT(1,1,CHA,A) PAUS BYPA(4,R)", 6, kLaterDos, dir.file("out") + " ignored");
  services.set_console_input("\n");
  e().input_ended = 1;
  ASSERT_TRUE(e().choose_run_target());
  EXPECT_EQ(e().file_name, dir.file("out"));
  EXPECT_FALSE(e().writing_work_file);
  EXPECT_TRUE(e().kept_header_pending);
  EXPECT_EQ(services.console_lines().size(), 2u);

  // A copy opens its output at the first run and closes it after the last.
  ready("PAUS", 6, kLaterDos, dir.file("out"));
  services.set_console_input("\n\n");
  size_t lines = services.console_lines().size();
  ASSERT_TRUE(e().choose_run_target());
  EXPECT_TRUE(e().target_open_pending);
  EXPECT_FALSE(e().close_target_after_run);
  e().target_open_pending = 0;
  e().output_handle = 99;  // as if open
  ASSERT_TRUE(e().choose_run_target());
  EXPECT_FALSE(e().target_open_pending);
  e().input_ended = 1;
  ASSERT_TRUE(e().choose_run_target());
  EXPECT_TRUE(e().close_target_after_run);
  e().output_handle = kNoHandle;
  EXPECT_EQ(services.console_lines().size(), lines + 2);  // one prompt
}

TEST_F(MergeTest, AnOutputNameTooLongForTheNameBufferCannotBeCreated) {
  std::string name(300, 'n');
  ready("SORT(1,1,CHA,A)", 6, kLaterDos, name);
  e().input_ended = 1;
  ASSERT_TRUE(e().choose_run_target());
  EXPECT_STREQ(e().file_name, "");
}

}  // namespace
}  // namespace engine
