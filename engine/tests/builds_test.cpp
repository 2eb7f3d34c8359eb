// The DOS and the Windows build of the later level side by side: the same job
// texts run through an engine of each build on files of a temporary
// directory. Every difference of the Windows build has its test; where it
// shows only in what the engine asks of its host (the handle request, the
// message pump, the message box, the system's number formatter, share
// modes), the test looks at what the test services recorded.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "parse_fixture.h"
#include "temp_dir.h"

namespace engine {
namespace {

using testing::Op;

struct Outcome {
  uint16_t status = 0;
  std::optional<std::string> output;  // what the output file holds; none: it does not exist
  uint32_t count = 0;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{status " << o.status << ", count " << o.count << ", " << (o.output ? *o.output : "no output")
            << "}";
}

constexpr char kProbeFile[] = "sw000123.00";

class BuildsTest : public ::testing::Test {
 protected:
  BuildsTest() {
    services.set_clock({123});
    services.limit_open_handles(20);
  }

  std::string work() const { return "WORK(" + dir.work_prefix() + ") "; }

  // The job on engine e, in an emptied test directory: the inputs are the
  // files "in", "in2", ... joined by "+", the output "out".
  Outcome run(Engine& e, const std::string& control, const std::vector<std::string>& inputs = {"b\r\na\r\n"},
              const std::optional<std::string>& existing_output = std::nullopt) {
    for (const std::string& name : dir.entries()) std::filesystem::remove(dir.file(name));
    std::string list;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      std::string name = dir.file(i == 0 ? "in" : "in" + std::to_string(i + 1));
      common::testing::write_file(name, inputs[i]);
      list += (list.empty() ? "" : "+") + name;
    }
    std::string output = dir.file("out");
    if (existing_output) common::testing::write_file(output, *existing_output);
    std::string text = work() + control;
    Outcome o;
    uint16_t status = 0xFFFF;
    e.c_s_2mains(list.data(), static_cast<uint16_t>(list.size()), output.data(), static_cast<uint16_t>(output.size()),
                 text.data(), static_cast<uint16_t>(text.size()), &o.count, &status);
    o.status = status;
    if (std::filesystem::exists(output)) o.output = common::testing::read_file(output);
    EXPECT_EQ(services.open_handles(), 0) << control;
    EXPECT_EQ(services.live_allocations(), 0) << control;
    return o;
  }

  // One record-level operation; for RETURN the record comes back in *record.
  uint16_t record_op(Engine& e, uint16_t op, const std::string& text = "", std::string* record = nullptr) {
    std::string area = text;
    area.resize(256);
    uint16_t length = static_cast<uint16_t>(text.size());
    uint16_t status = 0xFFFF;
    e.s_1raat(op, area.data(), &length, &status);
    if (record != nullptr) *record = area.substr(0, length);
    return status;
  }
  // A record-level sort of the records, returned until the end of the data.
  std::vector<std::string> record_sort(Engine& e, const std::string& control, const std::vector<std::string>& records) {
    EXPECT_EQ(record_op(e, RECORD_OP_OPEN, work() + control), STATUS_OK) << control;
    for (const std::string& r : records) EXPECT_EQ(record_op(e, RECORD_OP_RELEASE, r), STATUS_OK);
    std::vector<std::string> out;
    std::string record;
    while (record_op(e, RECORD_OP_RETURN, "", &record) == STATUS_OK) out.push_back(record);
    EXPECT_EQ(e.status, STATUS_END_OF_DATA);
    return out;
  }

  // The events logged since `from`, without those of the probe file and,
  // when asked, without the dispatches.
  std::vector<std::string> events_since(std::size_t from, bool dispatches = true) const {
    std::vector<std::string> out;
    const std::vector<std::string>& all = services.events();
    for (std::size_t i = from; i < all.size(); ++i) {
      const std::string& event = all[i];
      if (event.ends_with(std::string(" ") + kProbeFile)) continue;
      if (!dispatches && event == "dispatch") continue;
      out.push_back(event);
    }
    return out;
  }
  std::vector<std::string> probe_events_since(std::size_t from) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < services.events().size(); ++i) {
      const std::string& event = services.events()[i];
      if (event.ends_with(std::string(" ") + kProbeFile)) out.push_back(event.substr(0, event.find(' ')));
    }
    return out;
  }
  bool probe_file_left() const { return std::filesystem::exists(dir.file(kProbeFile)); }

  RecordingServices services;
  common::testing::TempDir dir;
  Engine dos{services, kLaterDos};
  Engine windows{services, kLaterWindows};
};

// Fixed block size 60000 and descriptors of 11 bytes; everything is given
// back after the job, each pointer cleared.
TEST_F(BuildsTest, MemorySizing) {
  struct Sizes {
    uint32_t block;
    uint32_t capacity;
  };
  struct Case {
    const char* control;
    int handles;
    Sizes dos;
    Sizes windows;
  } cases[] = {
      {"CORE(0)", 20, {61152, 5096}, {60000, 5454}},
      // The default CORE of 2000 kilobytes shared by 20 handles + 10 exceeds both.
      {"", 20, {61152, 5096}, {60000, 5454}},
      {"CORE(2000)", 40, {51200, 5096}, {51200, 5454}},
      {"CORE(100)", 20, {3072, 2560}, {3072, 2792}},
  };
  for (const Case& c : cases) {
    services.limit_open_handles(c.handles);
    for (auto [e, sizes] : {std::pair{&dos, c.dos}, std::pair{&windows, c.windows}}) {
      SCOPED_TRACE(std::string(c.control) + (e == &dos ? " (DOS build)" : " (Windows build)"));
      EXPECT_EQ(run(*e, std::string("SORT(1,1,CHA,A) ") + c.control), (Outcome{0, "a\r\nb\r\n", 2}));
      EXPECT_EQ(e->block_size, sizes.block);
      EXPECT_EQ(e->descriptor_capacity, sizes.capacity);
      EXPECT_EQ(e->output_buffer, nullptr);
      EXPECT_EQ(e->descriptors, nullptr);
      for (uint8_t* block : e->memory_blocks) EXPECT_EQ(block, nullptr);
    }
  }
}

// The DOS build counts the new probe file as its first handle and opens it
// again 29 times; the Windows build closes it at once and opens it again 30
// times, shared with every other open.
TEST_F(BuildsTest, HandleProbeWithFortyHandlesGranted) {
  services.limit_open_handles(40);
  services.log_events();
  auto expected = [](bool windows_build) {
    std::vector<std::string> events{"create_exclusive"};
    if (windows_build) events.push_back("close");
    events.insert(events.end(), windows_build ? 30 : 29, "open_read");
    events.insert(events.end(), 30, "close");
    return events;
  };
  for (auto [e, share] : {std::pair{&dos, kShareCompatibility}, std::pair{&windows, kShareDenyNone}}) {
    const bool windows_build = e == &windows;
    SCOPED_TRACE(windows_build ? "Windows build" : "DOS build");
    std::size_t from = services.events().size();
    services.share_modes.clear();
    services.opened.clear();
    EXPECT_EQ(run(*e, "SORT(1,1,CHA,A)"), (Outcome{0, "a\r\nb\r\n", 2}));
    EXPECT_EQ(e->handle_count, 30);
    EXPECT_EQ(probe_events_since(from), expected(windows_build));
    EXPECT_EQ(services.share_modes_of(dir.file(kProbeFile)), std::vector<uint16_t>(windows_build ? 30 : 29, share));
    EXPECT_FALSE(probe_file_left());
  }
}

TEST_F(BuildsTest, HandleProbeFailures) {
  struct Case {
    const char* what;
    std::optional<Op> op;
    int nth;
    int handles;
    uint16_t dos;
    uint16_t windows;
  } cases[] = {
      {"the probe file cannot be created", Op::create_exclusive, 1, 40, STATUS_PROBE_CREATE_FAILED,
       STATUS_PROBE_CREATE_FAILED},
      // The DOS build's first close is that of its last reopened handle.
      {"the first close fails", Op::close, 1, 40, STATUS_PROBE_CLOSE_FAILED, STATUS_PROBE_FIRST_CLOSE_FAILED},
      {"the first reopen fails", Op::open_read, 1, 40, STATUS_TOO_FEW_HANDLES, STATUS_PROBE_REOPEN_FAILED},
      {"three handles", std::nullopt, 0, 3, STATUS_TOO_FEW_HANDLES, STATUS_TOO_FEW_HANDLES},
      {"the third reopen fails", Op::open_read, 3, 40, STATUS_TOO_FEW_HANDLES, STATUS_TOO_FEW_HANDLES},
      {"a later close fails", Op::close, 5, 40, STATUS_PROBE_CLOSE_FAILED, STATUS_PROBE_CLOSE_FAILED},
  };
  for (const Case& c : cases) {
    services.limit_open_handles(c.handles);
    for (auto [e, status] : {std::pair{&dos, c.dos}, std::pair{&windows, c.windows}}) {
      SCOPED_TRACE(std::string(c.what) + (e == &dos ? " (DOS build)" : " (Windows build)"));
      if (c.op) services.fail(*c.op, c.nth, dir.file(kProbeFile));
      EXPECT_EQ(run(*e, "SORT(1,1,CHA,A)"), (Outcome{status, std::nullopt, 0}));
      // Only a failed close of a reopened handle leaves the probe file.
      EXPECT_EQ(probe_file_left(), status == STATUS_PROBE_CLOSE_FAILED);
      services.clear_faults();
    }
  }
}

TEST_F(BuildsTest, AsksForFortyHandlesAtEveryJobAndRecordLevelOpen) {
  for (auto [e, asked] : {std::pair{&dos, std::vector<uint32_t>{}}, std::pair{&windows, std::vector<uint32_t>(3, 40)}}) {
    SCOPED_TRACE(e == &dos ? "DOS build" : "Windows build");
    std::size_t from = services.file_limit_requests().size();
    run(*e, "SORT(1,1,CHA,A)");
    run(*e, "");
    EXPECT_EQ(record_sort(*e, "SORT(1,1,CHA,A)", {"b", "a"}), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(record_op(*e, RECORD_OP_CLOSE), STATUS_END_OF_DATA);
    std::vector<uint32_t> since(services.file_limit_requests().begin() + static_cast<std::ptrdiff_t>(from),
                                services.file_limit_requests().end());
    EXPECT_EQ(since, asked);
  }
}

// Where the Windows build yields in small jobs: before the run reader, the
// INCLUDE/OMIT filter, the run sort and the run write, before each chunk
// read and each next input file, and before each output flush. The DOS build
// and NOYI yield nowhere; the files are used alike.
TEST_F(BuildsTest, MessagePumpPointsOfAJob) {
  struct Case {
    const char* what;
    const char* control;
    std::vector<std::string> inputs;
    std::vector<std::string> windows_events;
  } cases[] = {
      {"SORT with INCL, one input",
       "SORT(1,1,CHA,A) INCL(1,1,CHA,NE,\"x\")",
       {"b\r\na\r\n"},
       {"dispatch", "open_read in", "dispatch", "read in", "close in", "dispatch", "dispatch", "dispatch",
        "open_or_create out", "truncate out", "dispatch", "write out", "close out"}},
      {"a copy of two inputs",
       "",
       {"b\r\n", "a\r\n"},
       {"dispatch", "open_read in", "dispatch", "read in", "close in", "dispatch", "open_read in2", "dispatch",
        "read in2", "close in2", "dispatch", "open_or_create out", "truncate out", "dispatch", "write out",
        "close out"}},
  };
  services.log_events();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t from = services.events().size();
    Outcome windows_outcome = run(windows, c.control, c.inputs);
    EXPECT_EQ(events_since(from), c.windows_events);
    std::vector<std::string> without_dispatches = events_since(from, false);

    from = services.events().size();
    EXPECT_EQ(run(dos, c.control, c.inputs), windows_outcome);
    EXPECT_EQ(events_since(from), without_dispatches);

    from = services.events().size();
    EXPECT_EQ(run(windows, std::string(c.control) + " NOYI", c.inputs), windows_outcome);
    EXPECT_EQ(events_since(from), without_dispatches);
  }
}

// A job of several runs with intermediate merges: every chunk read and every
// flush (to the output or to a work file) comes right after a dispatch, and
// so does each run's reader, sort and write, each intermediate merge and the
// final merge.
TEST_F(BuildsTest, MessagePumpPointsOfAJobWithMerges) {
  services.limit_open_handles(6);  // four work files before an intermediate merge
  services.log_events();
  const std::string control = "SORT(1,4,CHA,A) CORE(16)";
  const std::string input = numbered_lines(6000, false);
  const Outcome sorted{0, numbered_lines(6000, true), 6000};
  std::size_t from = services.events().size();
  ASSERT_EQ(run(windows, control, {input}), sorted);
  std::vector<std::string> events = events_since(from);

  int reads = 0, writes = 0, runs = 0, intermediate_merges = 0, dispatches = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const std::string& event = events[i];
    const bool after_dispatch = i > 0 && events[i - 1] == "dispatch";
    if (event == "dispatch") ++dispatches;
    if (event == "read in") {
      ++reads;
      EXPECT_TRUE(after_dispatch) << i;
    }
    if (event.starts_with("write ")) {
      ++writes;
      EXPECT_TRUE(after_dispatch) << i << " " << event;
    }
    if (event.starts_with("create sw")) (event.ends_with("X") ? intermediate_merges : runs)++;
  }
  EXPECT_GT(intermediate_merges, 1);
  EXPECT_EQ(dispatches - reads - writes, 3 * runs + intermediate_merges + 1);

  std::vector<std::string> without_dispatches;
  for (const std::string& event : events) {
    if (event != "dispatch") without_dispatches.push_back(event);
  }
  for (auto [e, extra] : {std::pair{&windows, " NOYI"}, std::pair{&dos, ""}}) {
    from = services.events().size();
    EXPECT_EQ(run(*e, control + extra, {input}), sorted);
    EXPECT_EQ(events_since(from), without_dispatches);
  }
}

// A record-level sort yields only where it flushes its runs into work files.
TEST_F(BuildsTest, MessagePumpOfARecordLevelSort) {
  services.limit_open_handles(6);
  services.log_events();
  std::vector<std::string> records, sorted;
  const std::string descending = numbered_lines(3000, false);
  const std::string ascending = numbered_lines(3000, true);
  for (int i = 0; i < 3000; ++i) {
    records.push_back(descending.substr(6 * i, 4));
    sorted.push_back(ascending.substr(6 * i, 4));
  }
  for (auto [e, noyi] : {std::tuple{&windows, false}, std::tuple{&windows, true}, std::tuple{&dos, false}}) {
    SCOPED_TRACE(std::string(e == &dos ? "DOS build" : "Windows build") + (noyi ? " with NOYI" : ""));
    std::size_t from = services.events().size();
    EXPECT_EQ(record_sort(*e, std::string("SORT(1,4,CHA,A) CORE(16)") + (noyi ? " NOYI" : ""), records), sorted);
    std::vector<std::string> events = events_since(from);
    int dispatches = 0, writes = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i] == "dispatch") {
        ++dispatches;
        ASSERT_LT(i + 1, events.size());
        EXPECT_TRUE(events[i + 1].starts_with("write sw")) << events[i + 1];
      }
      writes += events[i].starts_with("write ");
    }
    EXPECT_GT(writes, 4);
    EXPECT_EQ(dispatches, e == &windows && !noyi ? writes : 0);
  }
}

// PAUS: two console lines and a key in the DOS build; a message box owned by
// the caller's window in the Windows build, before the output is created.
TEST_F(BuildsTest, PausPrompt) {
  services.log_events();
  services.set_console_input("xy");
  EXPECT_EQ(run(dos, "SORT(1,1,CHA,A) PAUS"), (Outcome{0, "a\r\nb\r\n", 2}));
  EXPECT_EQ(services.console_lines(),
            (std::vector<std::string>{"Ready to create output file", "change diskettes and press return"}));
  EXPECT_EQ(services.console_read_char(), 'y');  // the prompt took one key
  EXPECT_TRUE(services.message_boxes().empty());

  windows.owner_window = 0x5678;  // as the counted entry of the Windows build leaves it
  for (bool shown : {true, false}) {
    services.set_message_box_result(shown);  // a box that cannot be shown does not stop the job
    std::size_t from = services.events().size();
    EXPECT_EQ(run(windows, "SORT(1,1,CHA,A) PAUS"), (Outcome{0, "a\r\nb\r\n", 2}));
    std::vector<std::string> events = events_since(from, false);
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[3], "message_box");
    EXPECT_EQ(events[4], "open_or_create out");
  }
  ASSERT_EQ(services.message_boxes().size(), 2u);
  EXPECT_EQ(services.message_boxes()[0].owner, 0x5678u);
  EXPECT_EQ(services.message_boxes()[0].text, "Ready to create output file.\n\rChange diskettes and press OK");
  EXPECT_EQ(services.message_boxes()[0].caption, "Nor-Vask Sort");
  EXPECT_EQ(services.console_lines().size(), 2u);  // none more
}

// The clock digits of the work-file name and the DUPC and ARRN digits: the
// DOS build formats them itself, the Windows build through the system.
TEST_F(BuildsTest, DigitsOfWorkFileNamesAndOfDupcAndArrn) {
  using Formatted = testing::FaultInjectingServices::Formatted;
  const std::string control = "DUPO(1,1) OUTR(1,1,ARRN,DUPC)";
  const std::string expected = "a00000010000002b00000030000001";
  EXPECT_EQ(run(dos, control, {"a\r\na\r\nb\r\n"}), (Outcome{0, expected, 2}));
  EXPECT_TRUE(services.formatted().empty());
  EXPECT_EQ(run(windows, control, {"a\r\na\r\nb\r\n"}), (Outcome{0, expected, 2}));
  std::vector<std::pair<uint32_t, uint8_t>> formatted;
  for (const Formatted& f : services.formatted()) formatted.emplace_back(f.value, f.min_digits);
  EXPECT_EQ(formatted, (std::vector<std::pair<uint32_t, uint8_t>>{{123, 6}, {1, 7}, {2, 7}, {3, 7}, {1, 7}}));
  EXPECT_STREQ(windows.work_base_name, "sw000123.00");

  struct Case {
    uint32_t value;
    const char* digits;
  } cases[] = {{42, "0000042"}, {12345678, "1234567"}, {0, "0000000"}, {4294967295u, "4294967"}};
  for (const Case& c : cases) {
    for (Engine* e : {&dos, &windows}) {
      uint8_t out[8] = {};
      e->format_seven_digits(c.value, out);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), c.digits) << c.value;
    }
  }
  for (uint32_t clock : {1234567u, 4294967295u}) {
    dos.set_work_base_name(clock);
    windows.set_work_base_name(clock);
    EXPECT_STREQ(windows.work_base_name, dos.work_base_name);
  }
  EXPECT_STREQ(windows.work_base_name, "sw967295.00");
}

// Inputs and the ALTS file open in compatibility mode in the Windows build
// (the OPEN statement's share value is not used); work files and the
// kept-header file do in both builds. APPE opens the output for reading and
// writing and creates it when that fails, in both builds.
TEST_F(BuildsTest, FileAccess) {
  std::string alts = dir.file("seq.alt");
  std::string image(265, '\x01');
  image[0] = '\xAC';
  struct Modes {
    std::vector<uint16_t> input;
    std::vector<uint16_t> alts;
  };
  for (auto [e, want] : {std::pair{&dos, Modes{{48}, {kShareDenyNone}}}, std::pair{&windows, Modes{{0}, {0}}}}) {
    SCOPED_TRACE(e == &dos ? "DOS build" : "Windows build");
    services.share_modes.clear();
    services.opened.clear();
    // run() empties the directory; the ALTS file is read while the statements are parsed.
    std::string control = "OPEN(48) ALTS(" + alts + ") SORT(1,1,ALT,A)";
    for (const std::string& name : dir.entries()) std::filesystem::remove(dir.file(name));
    common::testing::write_file(alts, image);
    std::string input = dir.file("in");
    common::testing::write_file(input, "b\r\na\r\n");
    std::string output = dir.file("out");
    std::string text = work() + control;
    uint32_t count = 0;
    uint16_t status = 0xFFFF;
    e->c_s_2mains(input.data(), static_cast<uint16_t>(input.size()), output.data(),
                  static_cast<uint16_t>(output.size()), text.data(), static_cast<uint16_t>(text.size()), &count,
                  &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(services.share_modes_of(input), want.input);
    EXPECT_EQ(services.share_modes_of(alts), want.alts);

    // Two runs to work files and a kept header: all open in compatibility mode.
    services.share_modes.clear();
    services.opened.clear();
    services.limit_open_handles(6);
    EXPECT_EQ(run(*e, "SORT(1,4,CHA,A) CORE(16) BYPA(6,R)", {"head\r\n" + numbered_lines(3000, false)}).output,
              "head\r\n" + numbered_lines(3000, true));
    int work_opens = 0;
    for (std::size_t i = 0; i < services.opened.size(); ++i) {
      if (services.opened[i].find(kProbeFile) == std::string::npos || services.opened[i] == dir.file(kProbeFile))
        continue;
      ++work_opens;
      EXPECT_EQ(services.share_modes[i], kShareCompatibility) << services.opened[i];
    }
    EXPECT_GT(work_opens, 4);
    services.limit_open_handles(20);

    services.log_events();
    std::size_t from = services.events().size();
    EXPECT_EQ(run(*e, "APPE"), (Outcome{0, "b\r\na\r\n", 2}));
    std::vector<std::string> events = events_since(from, false);
    EXPECT_EQ(std::vector<std::string>(events.begin() + 3, events.begin() + 5),
              (std::vector<std::string>{"open_read_write out", "open_or_create out"}));
  }
}

// Whatever differs inside, the files a job writes are the same bytes in both
// builds, also where runs spill to work files and are merged.
TEST_F(BuildsTest, JobsWriteTheSameBytes) {
  services.limit_open_handles(8);
  std::string fixed;
  for (int i = 0; i < 2000; ++i) {
    char record[24];
    std::snprintf(record, sizeof record, "%04d%04d", (i * 7919) % 1000, i);
    fixed += record;
  }
  struct Case {
    const char* control;
    std::vector<std::string> inputs;
    std::optional<std::string> existing_output = std::nullopt;
  } cases[] = {
      {"SORT(1,4,CHA,D) CORE(18)", {numbered_lines(3000, true)}},
      {"FILE(FIX,8) SORT(1,4,CHA,A) CORE(20)", {fixed}},
      {"FILE(FIX,8) SORT(1,4,CHA,A) DUPO(1,4) OUTR(1,8,ARRN,DUPC,CRLF) CORE(20)", {fixed}},
      {"FILE(FIX,8) SORT(1,2,CHA,A) SUM(3,2,ZD) CORE(20)", {fixed}},
      {"FILE(FIX,8) OMIT(1,1,CHA,EQ,\"5\") OUTR(5,4,RRN,CRLF) CORE(20)", {fixed, fixed}},
      {"APPE SORT(1,4,CHA,A)", {"b\r\na\r\n\x1A"}, "x\r\n\x1A"},
  };
  for (const Case& c : cases) {
    Outcome from_dos = run(dos, c.control, c.inputs, c.existing_output);
    EXPECT_EQ(from_dos.status, 0) << c.control;
    EXPECT_EQ(run(windows, c.control, c.inputs, c.existing_output), from_dos) << c.control;
  }
}

}  // namespace
}  // namespace engine
