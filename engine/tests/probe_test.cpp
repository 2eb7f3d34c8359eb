// The handle probe and the work-file names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "flow_fixture.h"

namespace engine {
namespace {

// Checks how an engine claims a base name for its work files and counts the file handles it can
// open. The tests parse control text first, set a scripted clock, call probe_handles, then read
// the count, base name and status from the engine. A successful probe leaves one file on disk that
// claims the name, so tests which probe repeatedly release it before the next round. The fixture's
// services inject handle limits, clock values and failures, and count waits and handles still
// open.
class ProbeTest : public FlowTest {
 protected:
  Engine& with_work_directory() { return parsed(work()); }
};

// A limit of -1 sets no limit, so that case and 31 both stop at the cap of 30, while 4 is counted
// as it is. The handles opened for counting are closed again before the probe returns.
TEST_F(ProbeTest, CountsTheHandlesItCanOpenUpToThirty) {
  struct Case {
    int limit;
    uint16_t expected;
  } cases[] = {{-1, 30}, {20, 20}, {31, 30}, {4, 4}};
  for (const Case& c : cases) {
    with_work_directory();
    services.limit_open_handles(c.limit);
    services.set_clock({kClock});
    ASSERT_TRUE(e().probe_handles()) << c.limit;
    EXPECT_EQ(e().handle_count, c.expected) << c.limit;
    EXPECT_EQ(services.open_handles(), 0);
    ASSERT_TRUE(e().release_probe_file());
  }
}

// The name uses the clock modulo 1,000,000, padded with zeros: 1234567 gives 234567, and the
// largest 32-bit value, 4294967295, gives 967295.
TEST_F(ProbeTest, BaseNameIsTheClocksLastSixDigits) {
  struct Case {
    uint32_t clock;
    const char* base;
  } cases[] = {{123, "sw000123.00"}, {1234567, "sw234567.00"}, {0, "sw000000.00"}, {4294967295u, "sw967295.00"}};
  for (const Case& c : cases) {
    with_work_directory();
    services.set_clock({c.clock});
    ASSERT_TRUE(e().probe_handles());
    EXPECT_STREQ(e().work_base_name, c.base);
    EXPECT_STREQ(e().work_suffixes, "123456789ABCDEFGHIJKLMNOPQRSTU");
    ASSERT_TRUE(e().release_probe_file());
  }
}

TEST_F(ProbeTest, WorkFileNamesPutTheSuffixAfterTheBase) {
  parsed("WORK(C:\\TMP\\)");
  std::strcpy(e().work_base_name, "sw234567.00");
  // 31 bytes are the 30 suffix characters and the terminating null.
  std::memcpy(e().work_suffixes, "123456789ABCDEFGHIJKLMNOPQRSTU", 31);
  struct Case {
    char suffix;
    // Suffix numbers start at 1: 1 gives '1', 10 gives 'A' and 30 gives 'U'. A suffix of 0 ends
    // the string early, which leaves the bare base name.
    const char* name;
  } cases[] = {{e().work_suffix(1), "C:\\TMP\\sw234567.001"},  {e().work_suffix(10), "C:\\TMP\\sw234567.00A"},
               {e().work_suffix(30), "C:\\TMP\\sw234567.00U"}, {'z', "C:\\TMP\\sw234567.00z"},
               {'X', "C:\\TMP\\sw234567.00X"},                 {0, "C:\\TMP\\sw234567.00"}};
  for (const Case& c : cases) {
    e().build_work_file_name(c.suffix);
    EXPECT_STREQ(e().file_name, c.name);
  }
  parsed("");  // without WORK: the current directory
  std::strcpy(e().work_base_name, "sw234567.00");
  e().build_work_file_name('z');
  EXPECT_STREQ(e().file_name, "sw234567.00z");
}

TEST_F(ProbeTest, ANameInUseMakesItTakeTheNextSecond) {
  // The probe file of another job, or the files a failed job left behind.
  for (const char* taken : {"sw000123.00", "sw000123.001", "sw000123.00U", "sw000123.00z", "sw000123.00X"}) {
    common::testing::write_file(dir.file(taken), "keep me");
    with_work_directory();
    // The first value meets the taken name and the second is free. One existing file is enough to
    // rule out the whole base name, whichever suffix it has.
    services.set_clock({123, 124});
    ASSERT_TRUE(e().probe_handles()) << taken;
    EXPECT_STREQ(e().work_base_name, "sw000124.00") << taken;
    EXPECT_EQ(common::testing::read_file(dir.file(taken)), "keep me");
    ASSERT_TRUE(e().release_probe_file());
    // Without this the next round would find two names in use and no longer test its own suffix
    // alone.
    std::filesystem::remove(dir.file(taken));
  }
}

TEST_F(ProbeTest, TheProbeFileHoldsTheNameUntilReleased) {
  with_work_directory();
  services.set_clock({123});
  ASSERT_TRUE(e().probe_handles());
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"sw000123.00"});

  // A second job in the same second gets the next name.
  Engine other(services);
  std::string control = work();
  // The engine gets a pointer into control, so that string has to outlive the parse.
  other.control_text = reinterpret_cast<const uint8_t*>(control.data());
  other.control_length = static_cast<uint32_t>(control.size());
  other.reset_engine_state();
  ASSERT_TRUE(other.parse_control_statements());
  // The repeated 123 is a wait on the same taken name; only 124 offers a new one.
  services.set_clock({123, 123, 124});
  ASSERT_TRUE(other.probe_handles());
  EXPECT_STREQ(other.work_base_name, "sw000124.00");

  EXPECT_TRUE(e().release_probe_file());
  EXPECT_TRUE(other.release_probe_file());
  EXPECT_TRUE(dir.entries().empty());
  EXPECT_TRUE(e().release_probe_file());  // a second release does nothing
}

TEST_F(ProbeTest, ASecondOfTheClockSpentWaitingIsOneTakenValue) {
  // The host's clock stays on one value for a hundred waits and more.
  common::testing::write_file(dir.file("sw000123.00"), "keep me");
  // 250 readings exceed the hundred values after which the probe gives up, so counting readings
  // instead of distinct values would fail here.
  std::vector<uint32_t> clock(250, 123);
  clock.push_back(124);
  with_work_directory();
  services.set_clock(clock);
  ASSERT_TRUE(e().probe_handles());
  EXPECT_STREQ(e().work_base_name, "sw000124.00");
  // One wait follows each of the 250 readings of 123.
  EXPECT_EQ(services.waits(), 250);
  ASSERT_TRUE(e().release_probe_file());
}

// Every name the engine asks about is this file.
std::string every_name;

TEST_F(ProbeTest, NamesThatStayTakenMakeItGiveUp) {
  every_name = dir.file("taken");
  common::testing::write_file(every_name, "keep me");
  // Each candidate name resolves to the one existing file, so none is ever free.
  services.set_resolver([](std::string_view, bool) { return every_name; });
  with_work_directory();
  EXPECT_FALSE(e().probe_handles());
  EXPECT_EQ(e().status, STATUS_PROBE_CREATE_FAILED);
  EXPECT_EQ(services.waits(), 99);  // a hundred clock values, all taken
  // The names are found taken before any create is tried.
  EXPECT_EQ(services.calls(Op::create_exclusive), 0);
  EXPECT_EQ(common::testing::read_file(every_name), "keep me");
}

TEST_F(ProbeTest, Failures) {
  struct Case {
    const char* what;
    Op op;
    int nth;
    int handle_limit;
    uint16_t status;
    bool probe_file_left;
  } cases[] = {
      {"create fails", Op::create_exclusive, 1, -1, STATUS_PROBE_CREATE_FAILED, false},
      {"three handles", Op::exists, 0, 3, STATUS_TOO_FEW_HANDLES, false},
      {"a close fails", Op::close, 5, -1, STATUS_PROBE_CLOSE_FAILED, true},
  };
  for (const Case& c : cases) {
    with_work_directory();
    services.set_clock({kClock});
    services.limit_open_handles(c.handle_limit);
    // An nth of 0 injects no failure, so the op in the "three handles" row is unused and the
    // handle limit alone causes the error.
    if (c.nth > 0) services.fail(c.op, c.nth);
    EXPECT_FALSE(e().probe_handles()) << c.what;
    EXPECT_EQ(e().status, c.status) << c.what;
    EXPECT_EQ(e().step_failed, 1) << c.what;
    EXPECT_EQ(services.open_handles(), 0) << c.what;
    // Only the failed close leaves the probe file behind.
    EXPECT_EQ(!dir.entries().empty(), c.probe_file_left) << c.what;
    // Clears the file a failed close left, so the next case starts with an empty directory;
    // removing a missing file is harmless.
    std::filesystem::remove(work_name(0));
  }
}

TEST_F(ProbeTest, AFailedJobDeletesTheProbeFileButAFailedDeleteIsReported) {
  // Without inputs the job stops at the output check, after the probe.
  EXPECT_EQ(job("", dir.file("out"), work() + "INCL(1,1,CHA,EQ,\"A\")"), STATUS_NO_INPUT);
  EXPECT_TRUE(dir.entries().empty());

  common::testing::write_file(dir.file("in"), "");
  // Only the first delete of a name containing "sw" fails, which here is the probe file's.
  services.fail(Op::remove, 1, "sw");
  EXPECT_EQ(job(dir.file("in"), dir.file("out"), work() + "FILE(FIX,1) SORT(1,1,CHA,A)"),
            STATUS_PROBE_DELETE_FAILED);

  // The probe file left keeps its name from the next job, which waits for
  // the clock's next value.
  services.log_events();
  EXPECT_EQ(job(dir.file("in"), dir.file("out"), work() + "FILE(FIX,1) SORT(1,1,CHA,A)"), 0);
  EXPECT_EQ(services.waits(), 1);
  EXPECT_EQ(services.events().front(), "create_exclusive sw000124.00");
  // The second job removed its own sw000124.00 but left the earlier job's file alone.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in", "out", "sw000123.00"}));
}

}  // namespace
}  // namespace engine
