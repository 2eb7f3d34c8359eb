// The record-level sort through S_1RAAT: its four operations and their states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "flow_fixture.h"

namespace engine {
namespace {

// Drives the sort one record at a time through a single entry point that takes an operation code.
// OPEN carries the control text, RELEASE hands in records, RETURN gives them back in their final
// order and CLOSE ends the sort early. The first RETURN ends the input, and a RETURN that reports
// the end of the data also ends the sort, so CLOSE is not needed after it. The calls share one
// data area, one length and one status variable. Tests finish by checking that memory, handles and
// work files have been given back.
class RecordLevelTest : public FlowTest {
 protected:
  void SetUp() override { make(); }
  // The data must fit a 16-bit length. The status variable is not reset here, so it still holds
  // the previous result when the engine is entered.
  uint16_t call(uint16_t op, const std::string& data = "") {
    std::memcpy(area_.data(), data.data(), data.size());
    length_ = static_cast<uint16_t>(data.size());
    return e().s_1raat(op, area_.data(), &length_, &status_);
  }
  uint16_t open(const std::string& control) { return call(RECORD_OP_OPEN, work() + control); }
  uint16_t release(const std::string& record) { return call(RECORD_OP_RELEASE, record); }
  uint16_t close() { return call(RECORD_OP_CLOSE); }
  // One RETURN: its status, and the record when the status is 0.
  uint16_t give_back(std::string* record) {
    // Set to a length that no record here has, so the length seen afterwards must come from the
    // engine. This is why RETURN does not go through call, which would set it to 0.
    length_ = 0xFFFF;
    uint16_t s = e().s_1raat(RECORD_OP_RETURN, area_.data(), &length_, &status_);
    EXPECT_EQ(s, status_);
    if (s == 0 && record != nullptr) record->assign(reinterpret_cast<const char*>(area_.data()), length_);
    return s;
  }
  // RETURNs until the end of the data; the records, and the status that ended them.
  std::vector<std::string> drain(uint16_t* last = nullptr) {
    // Any status other than 0 stops the loop, a failure as well as the end of the data, so callers
    // that care must look at last.
    std::vector<std::string> out;
    std::string r;
    uint16_t s;
    while ((s = give_back(&r)) == 0) out.push_back(r);
    if (last != nullptr) *last = s;
    return out;
  }
  bool is_open() const { return const_cast<RecordLevelTest*>(this)->e().conflict[FLAG_RECORD_LEVEL] != 0; }
  // The sort has given everything back.
  void expect_nothing_held() {
    EXPECT_EQ(services.live_allocations(), 0);
    EXPECT_EQ(services.open_handles(), 0);
    // The message is evaluated when the check has failed, so front() is not reached with an empty
    // list.
    EXPECT_TRUE(dir.entries().empty()) << dir.entries().front();
  }

  // One byte more than the largest 16-bit length, so a record of any length that can be expressed
  // fits.
  std::vector<uint8_t> area_ = std::vector<uint8_t>(65536);
  uint16_t length_ = 0;
  uint16_t status_ = 0;
};

// "key,number" records whose numbers show the release order.
std::vector<std::string> numbered(const std::vector<char>& keys) {
  std::vector<std::string> out;
  // There is no separator: keys b, a give "b0", "a1".
  for (size_t i = 0; i < keys.size(); ++i) out.push_back(std::string(1, keys[i]) + std::to_string(i));
  return out;
}

TEST_F(RecordLevelTest, SortsThreeRecords) {
  ASSERT_EQ(open("SORT(1,1,CHA,A)"), 0);
  for (const char* r : {"B", "A", "C"}) ASSERT_EQ(release(r), 0);
  std::string r;
  for (const char* expected : {"A", "B", "C"}) {
    ASSERT_EQ(give_back(&r), 0);
    EXPECT_EQ(r, expected);
    EXPECT_EQ(length_, 1);
  }
  EXPECT_EQ(give_back(&r), STATUS_END_OF_DATA);
  // The end of the data closed the sort, so a further RETURN finds none open.
  EXPECT_EQ(give_back(&r), STATUS_NOT_OPEN);
  expect_nothing_held();
}

TEST_F(RecordLevelTest, OperationsOutsideAnOpenSort) {
  EXPECT_EQ(release("A"), STATUS_NOT_OPEN);
  EXPECT_EQ(give_back(nullptr), STATUS_NOT_OPEN);
  // Overwrites the caller's variable so that the check below proves CLOSE stores a status there
  // and does not merely leave the old one.
  status_ = 77;
  EXPECT_EQ(close(), STATUS_NOT_OPEN);  // the previous status comes back
  EXPECT_EQ(status_, STATUS_NOT_OPEN);
  EXPECT_EQ(call(5), STATUS_BAD_OPERATION);
  EXPECT_EQ(call(256), STATUS_BAD_OPERATION);  // 1 stored high byte first

  ASSERT_EQ(open("SORT(1,1,CHA,A)"), 0);
  EXPECT_EQ(call(0), STATUS_BAD_OPERATION);  // and the sort ends
  EXPECT_EQ(release("A"), STATUS_NOT_OPEN);
  expect_nothing_held();
}

// The first RETURN ends the input phase. A RELEASE after it is refused and also ends the sort,
// giving everything back without a CLOSE.
TEST_F(RecordLevelTest, ReleaseAfterReturnEndsTheSort) {
  ASSERT_EQ(open("SORT(1,1,CHA,A)"), 0);
  ASSERT_EQ(release("B"), 0);
  ASSERT_EQ(release("A"), 0);
  std::string r;
  ASSERT_EQ(give_back(&r), 0);
  EXPECT_EQ(release("C"), STATUS_RELEASE_AFTER_RETURN);
  EXPECT_EQ(give_back(&r), STATUS_NOT_OPEN);
  expect_nothing_held();
}

TEST_F(RecordLevelTest, OpenFailuresLeaveNoSortOpen) {
  struct Case {
    const char* control;
    int handle_limit;
    uint16_t status;
  } cases[] = {
      {"RECO(80)", -1, conflict_status(FLAG_RECORD_LEVEL, FLAG_RECO)},
      {"SORT(1,1,CHA,A) OUTR(1,1)", -1, 10708},
      {"SORT(1,1,CHA,A)", 3, STATUS_TOO_FEW_HANDLES},
      {"SORT(1,1,CHA,A) CORE(10)", -1, STATUS_NO_MEMORY},
  };
  for (const Case& c : cases) {
    // Set for each row, because the limit of 3 from the third row would otherwise still apply to
    // the fourth.
    services.limit_open_handles(c.handle_limit);
    EXPECT_EQ(open(c.control), c.status) << c.control;
    EXPECT_FALSE(is_open()) << c.control;
    EXPECT_EQ(release("A"), STATUS_NOT_OPEN) << c.control;
    expect_nothing_held();
  }
}

TEST_F(RecordLevelTest, ARecordLongerThanABlockIs245) {
  ASSERT_EQ(open("SORT(1,1,CHA,A) CORE(40)"), 0);  // 40 / (30 + 10): 1024-byte blocks
  ASSERT_EQ(e().block_size, 1024u);
  // One byte over the block size. The refusal ends the sort, so the boundary case below needs a
  // new OPEN.
  EXPECT_EQ(release(std::string(1025, 'b')), STATUS_RECORD_EXCEEDS_BLOCK);
  EXPECT_FALSE(is_open());
  expect_nothing_held();

  ASSERT_EQ(open("SORT(1,1,CHA,A) CORE(40)"), 0);
  ASSERT_EQ(release(std::string(1024, 'a')), 0);  // a whole block is fine
  EXPECT_EQ(drain(), std::vector<std::string>{std::string(1024, 'a')});
}

TEST_F(RecordLevelTest, TheLastHeldRecordComesWithTheCallThatFindsTheEnd) {
  ASSERT_EQ(open("SORT(1,1,CHA,A) DUPO(1,1)"), 0);
  for (const char* r : {"A1", "A2", "B1"}) ASSERT_EQ(release(r), 0);
  std::string r;
  ASSERT_EQ(give_back(&r), 0);
  EXPECT_EQ(r, "A1");
  // B1 is held until it is known whether another B follows. The call that finds the end of the
  // input still returns it with status 0, and the end is reported by the next call.
  ASSERT_EQ(give_back(&r), 0);
  EXPECT_EQ(r, "B1");
  EXPECT_EQ(give_back(&r), STATUS_END_OF_DATA);
  expect_nothing_held();
}

TEST_F(RecordLevelTest, ManyRunsAndIntermediateMergesKeepEveryRecordInOrder) {
  // With 6 handles CORE(16) gives 1024-byte blocks (elsewhere CORE(40) does,
  // with 30 handles); 6 handles: 4 blocks a run and an intermediate merge at
  // every fourth work file.
  services.limit_open_handles(6);
  ASSERT_EQ(open("SORT(1,3,CHA,D) CORE(16)"), 0);
  // The block size follows from this count: 16 / (6 + 10) gives 1, so blocks of 1024 bytes.
  ASSERT_EQ(e().handle_count, 6);
  std::mt19937 random(7);
  std::vector<std::string> records;
  for (int i = 0; i < 20000; ++i) {
    char key[4];
    // Values below 300 take three digits, which with the terminating zero fill the four bytes.
    std::snprintf(key, sizeof key, "%03u", static_cast<unsigned>(random() % 300));
    records.push_back(std::string(key) + ":" + std::to_string(i));
    ASSERT_EQ(release(records.back()), 0) << i;
  }
  // The 20000 records share 300 keys, so ties are frequent. The stable sort leaves them in release
  // order, and the engine must do the same through its runs and merges.
  std::stable_sort(records.begin(), records.end(),
                   [](const std::string& a, const std::string& b) { return a.compare(0, 3, b, 0, 3) > 0; });
  uint16_t last = 0;
  EXPECT_EQ(drain(&last), records);
  EXPECT_EQ(last, STATUS_END_OF_DATA);
  expect_nothing_held();
}

TEST_F(RecordLevelTest, WithoutSortTheRecordsComeBackAsReleased) {
  // The INCL filter passes every record, since they start with "r". It adds a filter step without
  // changing the result.
  for (const char* control : {"", "CORE(40)", "CORE(40) INCL(1,1,CHA,NE,\"x\")"}) {
    ASSERT_EQ(open(control), 0) << control;
    std::vector<std::string> records;
    // These records total 31,890 bytes, so with CORE(40) they spread over many 1024-byte blocks.
    for (int i = 0; i < 3000; ++i) {
      records.push_back("record " + std::to_string(i));
      ASSERT_EQ(release(records.back()), 0);
    }
    EXPECT_EQ(drain(), records) << control;
    expect_nothing_held();
  }
}

TEST_F(RecordLevelTest, DuplicatesAcrossSeveralPassesWithoutSort) {
  // Groups that straddle the points where memory fills are still one group.
  std::vector<char> keys;
  // 4200 records in groups of 700, which start at 0, 700, 1400 and so on; that is where the
  // expected "b700" and "c1400" come from.
  for (char k : {'a', 'b', 'c', 'd', 'e', 'f'}) keys.insert(keys.end(), 700, k);
  std::vector<std::string> records = numbered(keys);
  struct Case {
    const char* control;
    std::vector<std::string> expected;
  } cases[] = {
      {"DUPO(1,1)", {"a0", "b700", "c1400", "d2100", "e2800", "f3500"}},
      {"DUPO(1,1) OUTR(1,1,DUPC)", {"a0000700", "b0000700", "c0000700", "d0000700", "e0000700", "f0000700"}},
      {"DUPE(1,1)", {}},
  };
  for (const Case& c : cases) {
    // Run with the default memory and with little. A group cut where memory fills would show as a
    // second record for its key, or as a count below the expected 0000700.
    for (const char* core : {"", " CORE(40)"}) {
      ASSERT_EQ(open(std::string(c.control) + core), 0) << c.control << core;
      for (const std::string& r : records) ASSERT_EQ(release(r), 0);
      uint16_t last = 0;
      EXPECT_EQ(drain(&last), c.expected) << c.control << core;
      EXPECT_EQ(last, STATUS_END_OF_DATA);
      expect_nothing_held();
    }
  }
}

TEST_F(RecordLevelTest, OutrWithoutSortGoesThroughTheHoldingFile) {
  ASSERT_EQ(open("OUTR(2,2,\"-\")"), 0);
  for (const char* r : {"abc", "xyz"}) ASSERT_EQ(release(r), 0);
  // Two bytes from position 2 and then the literal: "abc" becomes "bc-".
  EXPECT_EQ(drain(), (std::vector<std::string>{"bc-", "yz-"}));

  // A holding file whose records were all dropped ends the data at once.
  ASSERT_EQ(open("OUTR(1,1) OMIT(1,1,CHA,NE,\"#\")"), 0);
  for (const char* r : {"abc", "xyz"}) ASSERT_EQ(release(r), 0);
  uint16_t last = 0;
  EXPECT_TRUE(drain(&last).empty());
  EXPECT_EQ(last, STATUS_END_OF_DATA);
  expect_nothing_held();
}

TEST_F(RecordLevelTest, EmptySorts) {
  // Nothing is released, so the first RETURN must report the end of the data whether or not there
  // is a sort or a SUM.
  for (const char* control : {"SORT(1,1,CHA,A)", "", "SORT(1,1,CHA,A) SUM"}) {
    ASSERT_EQ(open(control), 0) << control;
    uint16_t last = 0;
    EXPECT_TRUE(drain(&last).empty());
    EXPECT_EQ(last, STATUS_END_OF_DATA);
    expect_nothing_held();
  }
}

TEST_F(RecordLevelTest, CloseEndsTheSortAndDeletesItsWorkFiles) {
  // CLOSE is tried while records are still being released and again after the first RETURN has
  // ended the input.
  for (bool returned_some : {false, true}) {
    ASSERT_EQ(open("SORT(1,1,CHA,A) CORE(40)"), 0);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(release("record " + std::to_string(i)), 0);
    // Makes sure that records have gone to disk; otherwise the check for deleted work files would
    // prove nothing.
    ASSERT_GT(e().work_file_count, 0);
    if (returned_some) {
      std::string r;
      ASSERT_EQ(give_back(&r), 0);
    }
    EXPECT_EQ(close(), 0);
    EXPECT_FALSE(is_open());
    EXPECT_EQ(give_back(nullptr), STATUS_NOT_OPEN);
    expect_nothing_held();
  }
}

TEST_F(RecordLevelTest, FailuresEndingTheSortGiveBackMemoryAndHandles) {
  // A work file that cannot be created while records are released.
  ASSERT_EQ(open("SORT(1,1,CHA,A) CORE(40)"), 0);
  services.fail(Op::create, 1, ".001");
  uint16_t s = 0;
  // The file is created at whichever RELEASE fills the memory, so the loop runs until a status
  // appears.
  for (int i = 0; i < 2000 && s == 0; ++i) s = release("record " + std::to_string(i));
  EXPECT_EQ(s, STATUS_OUTPUT_OPEN_FAILED);
  EXPECT_FALSE(is_open());
  EXPECT_EQ(services.live_allocations(), 0);
  EXPECT_EQ(services.open_handles(), 0);

  // A failed delete at CLOSE.
  ASSERT_EQ(open("SORT(1,1,CHA,A) CORE(40)"), 0);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(release("record " + std::to_string(i)), 0);
  services.fail(Op::remove, 1, ".001");
  EXPECT_EQ(close(), STATUS_WORK_DELETE_FAILED);
  EXPECT_FALSE(is_open());
  EXPECT_EQ(services.live_allocations(), 0);
  // The file whose delete failed stays on disk, but the sort is closed and its memory returned all
  // the same.
  EXPECT_TRUE(std::filesystem::exists(work_name('1')));
}

TEST_F(RecordLevelTest, ASortEndedByAFailureDeletesItsWorkFiles) {
  // Each sort has spilled runs to work files when a call ends it.
  auto release_until_failure = [this](const std::string& first) {
    uint16_t s = release(first);
    for (int i = 0; i < 5000 && s == 0; ++i) s = release("more " + std::to_string(i));
    return s;
  };
  struct Case {
    const char* what;
    std::function<uint16_t()> end;
    uint16_t status;
  } cases[] = {
      {"a record longer than a block", [&] { return release(std::string(1025, 'b')); },
       STATUS_RECORD_EXCEEDS_BLOCK},
      {"a record within 6 bytes of the block size, when its run spills",
       [&] { return release_until_failure(std::string(1020, 'b')); }, STATUS_RECORD_EXCEEDS_OUTPUT_BUFFER},
      {"a full disk",
       [&] {
         services.fail(Op::write, 1, ".00");
         return release_until_failure("more");
       },
       STATUS_OUTPUT_WRITE_FAILED},
      {"a release after the first return",
       [&] {
         EXPECT_EQ(give_back(nullptr), 0);
         return release("late");
       },
       STATUS_RELEASE_AFTER_RETURN},
      {"operation 5", [&] { return call(5); }, STATUS_BAD_OPERATION},
  };
  // Each sort its own clock value: files a sort left would keep its name taken.
  uint32_t clock = kClock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services.set_clock({clock++});
    ASSERT_EQ(open("SORT(1,1,CHA,A) CORE(40)"), 0);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(release("record " + std::to_string(i)), 0);
    ASSERT_GT(e().work_file_count, 1);
    EXPECT_EQ(c.end(), c.status);
    EXPECT_FALSE(is_open());
    EXPECT_EQ(give_back(nullptr), STATUS_NOT_OPEN);
    expect_nothing_held();
  }

  // An intermediate merge cut short leaves its "X" file beside the runs.
  services.set_clock({clock});
  services.limit_open_handles(6);
  ASSERT_EQ(open("SORT(1,3,CHA,D) CORE(16)"), 0);
  services.fail(Op::write, 1, ".00X");
  uint16_t s = 0;
  for (int i = 0; i < 2000 && s == 0; ++i) s = release("record " + std::to_string(i));
  EXPECT_EQ(s, STATUS_OUTPUT_WRITE_FAILED);
  expect_nothing_held();
}

TEST_F(RecordLevelTest, AWorkFileThatCannotBeDeletedAfterAFailureKeepsTheFailuresStatus) {
  ASSERT_EQ(open("SORT(1,1,CHA,A) CORE(40)"), 0);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(release("record " + std::to_string(i)), 0);
  ASSERT_GT(e().work_file_count, 1);
  services.fail(Op::remove, 1, ".001");
  EXPECT_EQ(release(std::string(1025, 'b')), STATUS_RECORD_EXCEEDS_BLOCK);
  EXPECT_FALSE(is_open());
  // The others are deleted all the same, and the probe file with them.
  EXPECT_EQ(left_over(), std::vector<std::string>{"sw000123.001"});
  EXPECT_EQ(services.live_allocations(), 0);
  EXPECT_EQ(services.open_handles(), 0);
}

TEST_F(RecordLevelTest, AFailedReturnKeepsItsStatusUntilClose) {
  ASSERT_EQ(open("SORT(1,1,CHA,A) CORE(40)"), 0);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(release("record " + std::to_string(i)), 0);
  services.fail(Op::read, 1, ".002");
  EXPECT_EQ(give_back(nullptr), STATUS_WORK_READ_FAILED);
  EXPECT_TRUE(is_open());
  EXPECT_EQ(give_back(nullptr), STATUS_WORK_READ_FAILED);
  EXPECT_EQ(close(), STATUS_WORK_READ_FAILED);
  EXPECT_FALSE(is_open());
  expect_nothing_held();

  // The last run makes the fourth work file of six handles, and the
  // intermediate merge it starts fails: CLOSE deletes its "X" file too.
  services.set_clock({kClock + 1});
  services.limit_open_handles(6);
  ASSERT_EQ(open("SORT(1,3,CHA,D) CORE(16)"), 0);
  int released = 0;
  while (e().work_file_count < 3) ASSERT_EQ(release("record " + std::to_string(released++)), 0);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(release("last " + std::to_string(i)), 0);
  ASSERT_EQ(e().work_file_count, 3);
  services.fail(Op::write, 1, ".00X");
  EXPECT_EQ(give_back(nullptr), STATUS_OUTPUT_WRITE_FAILED);
  EXPECT_TRUE(is_open());
  EXPECT_EQ(close(), STATUS_OUTPUT_WRITE_FAILED);
  expect_nothing_held();
}

TEST_F(RecordLevelTest, OpenStartsAfreshOverAnOpenSortAndDeletesItsWorkFiles) {
  for (bool returned_some : {false, true}) {
    SCOPED_TRACE(returned_some);
    services.set_clock({kClock});
    ASSERT_EQ(open("SORT(1,1,CHA,A) CORE(40)"), 0);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(release("old " + std::to_string(i)), 0);
    ASSERT_GT(e().work_file_count, 1);
    if (returned_some) {
      ASSERT_EQ(give_back(nullptr), 0);
    }
    // A different reading gives the new sort its own base name, so files left by the old one can
    // be told apart.
    services.set_clock({kClock + 1});
    ASSERT_EQ(open("SORT(1,1,CHA,D)"), 0);
    // Only the new sort's claim on its base name is left on disk.
    EXPECT_EQ(left_over(), (std::vector<std::string>{"sw000124.00"}));
    // Released in ascending order and expected in descending order, which shows that the new
    // control text is in force.
    ASSERT_EQ(release("a"), 0);
    ASSERT_EQ(release("b"), 0);
    EXPECT_EQ(drain(), (std::vector<std::string>{"b", "a"}));
    expect_nothing_held();
  }

  // So does an engine that goes while its sort is open (a program that
  // ends without CLOSE).
  services.set_clock({kClock});
  ASSERT_EQ(open("SORT(1,1,CHA,A) CORE(40)"), 0);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(release("old " + std::to_string(i)), 0);
  ASSERT_GT(e().work_file_count, 1);
  // Replaces the engine while its sort is open, so the cleanup has to come from the old engine
  // going away.
  make();
  ASSERT_EQ(left_over(), std::vector<std::string>{});  // else the probes below find the name taken
  expect_nothing_held();

  // A whole job started over an open sort abandons it the same way.
  services.set_clock({kClock});
  ASSERT_EQ(open("SORT(1,1,CHA,A) CORE(40)"), 0);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(release("old " + std::to_string(i)), 0);
  services.set_clock({kClock + 1});
  const std::string input = in("in", "b\r\na\r\n"), output = dir.file("out");
  uint32_t count = 0;
  EXPECT_EQ(e().sort_files(input.c_str(), output.c_str(), "SORT(1,1,CHA,A)", &count, &status_), 0);
  EXPECT_EQ(left_over(), std::vector<std::string>{});
  // The job's own input and output are not among the names left_over reports, so they are removed
  // here by hand.
  std::filesystem::remove(input);
  std::filesystem::remove(output);

  // A work file that cannot be deleted stays, as at CLOSE; the new sort
  // starts all the same.
  services.set_clock({kClock});
  ASSERT_EQ(open("SORT(1,1,CHA,A) CORE(40)"), 0);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(release("old " + std::to_string(i)), 0);
  services.set_clock({kClock + 1});
  services.fail(Op::remove, 1, ".001");
  ASSERT_EQ(open("SORT(1,1,CHA,D)"), 0);
  EXPECT_TRUE(is_open());
  EXPECT_TRUE(std::filesystem::exists(work_name('1')));
  // The failed delete belonged to the abandoned sort and does not show in the status of the new
  // one.
  EXPECT_EQ(close(), 0);
}

}  // namespace
}  // namespace engine
