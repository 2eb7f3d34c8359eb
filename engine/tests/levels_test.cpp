// The two engine levels side by side: the same job texts run through an
// engine of the later level (libsortengine, ZEMBAK) and one of the earlier
// level (the sort utility), each whole job through the counted entry on files
// of a temporary directory. Every difference between the levels has its row;
// where a difference shows only inside the engine (block size, descriptor
// capacity, the exchange routine of the run sort, the group count), the test
// looks at the engine's state after the job.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "parse_fixture.h"
#include "temp_dir.h"

namespace engine {
namespace {

using namespace std::string_literals;

struct Job {
  std::string control;  // behind WORK(<the test directory>)
  std::string input;    // the bytes of the one input file
  std::optional<std::string> existing_output = std::nullopt;
  bool output_is_input = false;  // the output names the input file
};

struct Outcome {
  uint16_t status = 0;
  std::optional<std::string> output;  // what the output file holds; none: it does not exist
  uint32_t count = 0;
};

struct Fault {
  testing::Op op;
  int nth;
  const char* file;  // a file of the test directory
};

class LevelsTest : public ::testing::Test {
 protected:
  LevelsTest() {
    services.set_clock({123});
    // 20 handles at both levels: the block sizes below depend on the count.
    services.limit_open_handles(20);
  }

  std::string work() const { return "WORK(" + dir.work_prefix() + ") "; }

  // The job on engine e, in an emptied test directory.
  Outcome run(Engine& e, const Job& job) {
    // A failed job leaves work files behind, which would keep the fixed
    // clock's base name taken.
    for (const std::string& name : dir.entries()) std::filesystem::remove(dir.file(name));
    std::string input = dir.file("in");
    common::testing::write_file(input, job.input);
    std::string output = job.output_is_input ? input : dir.file("out");
    if (job.existing_output && !job.output_is_input) common::testing::write_file(output, *job.existing_output);
    std::string control = work() + job.control;
    Outcome o;
    o.count = 0xFFFFFFFF;
    uint16_t status = 0xFFFF;
    uint16_t result = e.c_s_2mains(input.data(), static_cast<uint16_t>(input.size()), output.data(),
                                   static_cast<uint16_t>(output.size()), control.data(),
                                   static_cast<uint16_t>(control.size()), &o.count, &status);
    EXPECT_EQ(result, status) << job.control;
    o.status = status;
    if (std::filesystem::exists(output)) o.output = common::testing::read_file(output);
    EXPECT_EQ(services.open_handles(), 0) << job.control;
    EXPECT_EQ(services.live_allocations(), 0) << job.control;
    return o;
  }

  static void expect(const Outcome& got, const Outcome& want, const std::string& what) {
    EXPECT_EQ(got.status, want.status) << what;
    EXPECT_EQ(got.count, want.count) << what;
    ASSERT_EQ(got.output.has_value(), want.output.has_value()) << what;
    if (want.output) {
      EXPECT_EQ(*got.output, *want.output) << what;
    }
  }

  RecordingServices services;
  common::testing::TempDir dir;
  Engine later{services, kLaterDos};
  Engine earlier{services, kEarlierDos};
};

// A dBASE III file of two 2-byte records: record count 2, header 12 bytes.
const std::string kDb3Header = "\x03\0\0\0\x02\0\0\0\x0C\0\x02\0"s;
// An RV file whose maximum record length 10 gives 1-byte length prefixes.
const std::string kRvHeader = "\0\0\x0A\0"s;

struct Row {
  const char* difference;
  Job job;
  Outcome later;
  Outcome earlier;
  std::optional<Fault> later_fault = std::nullopt;  // a system call that fails in the later job
};

const std::vector<Row> kRows = {
    // The keyword table: 24 entries, without APPE, OVER, OPEN, NOYI and VERB.
    {"no APPE: the output is always created anew",
     {"APPE", "b\r\na\r\n", "x\r\n\x1A"},
     {0, "x\r\nb\r\na\r\n", 2},
     {201, "x\r\n\x1A", 0}},
    {"no OVER: an output that rebuilds records may not replace an input",
     {"SORT(1,1,CHA,A) OUTR(1,3) OVER", "b\r\na\r\n", std::nullopt, true},
     {0, "a\r\nb\r\n", 2},
     {201, "b\r\na\r\n", 0}},
    {"no OPEN (status 10058 cannot occur)", {"OPEN(64)", "b\r\na\r\n"}, {0, "b\r\na\r\n", 2}, {201, std::nullopt, 0}},
    {"no OPEN, and no argument error of it", {"OPEN", "b\r\na\r\n"}, {10058, std::nullopt, 0}, {201, std::nullopt, 0}},
    {"no NOYI", {"NOYI", "b\r\n"}, {0, "b\r\n", 1}, {201, std::nullopt, 0}},
    {"no VERB", {"VERB", "b\r\n"}, {0, "b\r\n", 1}, {201, std::nullopt, 0}},
    {"APOS needs four letters",
     {"AP INCL(1,1,CHA,EQ,'a')", "b\r\na\r\n"},
     {0, "a\r\n", 1},
     {201, std::nullopt, 0}},
    {"a keyword is cut to four letters, a key type is compared whole",
     {"SORTED(1,1,CHAR,A)", "b\r\na\r\n"},
     {0, "a\r\nb\r\n", 2},
     {204, std::nullopt, 0}},
    {"a format name is compared whole", {"FILE(FIXED,2) SORT(1,2,CHA,A)", "baab"}, {0, "abba", 2}, {10033, std::nullopt, 0}},
    {"no statement delimiter CR", {"SORT(1,1,CHA,A)\r\nEQUA", "b\r\na\r\n"}, {0, "a\r\nb\r\n", 2}, {201, std::nullopt, 0}},
    // FILE knows 8 formats.
    {"no GP format", {"FILE(GP,(13,10),(26))", "a\r\nb\x1A"}, {0, "a\r\n\x1A", 1}, {10033, std::nullopt, 0}},
    {"no GP byte lists (status 10019 cannot occur)", {"FILE(GP,13)", "a\r\n"}, {10019, std::nullopt, 0},
     {10033, std::nullopt, 0}},
    {"no DB3 format", {"FILE(DB3) SORT(1,2,CHA,A)", kDb3Header + "baab\x1A"}, {0, kDb3Header + "abba\x1A", 2},
     {10033, std::nullopt, 0}},
    {"no DB3 record count in the output (status 319 cannot occur)",
     {"FILE(DB3) SORT(1,2,CHA,A)", kDb3Header + "baab\x1A"},
     {319, kDb3Header + "abba\x1A", 2},
     {10033, std::nullopt, 0},
     Fault{testing::Op::seek, 1, "out"}},
    // SUM knows 8 types; key types.
    {"no SUM type NUM", {"SORT(1,1,CHA,A) SUM(2,2,NUM)", "a 1\r\na 2\r\n"}, {0, "a 3\r\n", 1}, {204, std::nullopt, 0}},
    {"BIN needs three letters", {"SORT(1,1,BI,D)", "\x01\r\n\x02\r\n"}, {0, "\x02\r\n\x01\r\n", 2},
     {204, std::nullopt, 0}},
    {"no Z key length", {"SORT(1,Z,CHA,D)", "a\0z\r\nb\0a\r\n"s}, {0, "b\0a\r\na\0z\r\n"s, 2}, {203, std::nullopt, 0}},
    {"locate_field has no Z length: 65535 is a length",
     {"INCL(1,65535,CHA,EQ,\"AB\")", "AB\0x\r\nAC\r\n"s},
     {0, "AB\0x\r\n"s, 1},
     {0, "", 0}},
    // OUTR.
    {"OUTR literals of at most 15 characters",
     {"APOS OUTR('ABCDEFGHIJKLMNOP',1,3)", "a\r\n"},
     {0, "ABCDEFGHIJKLMNOPa\r\n", 1},
     {207, std::nullopt, 0}},
    {"no \"&E\" literals", {"APOS OUTR('&EAB',1,3)", "a\r\n"}, {0, "\xC1\xC2" "a\r\n", 1}, {0, "&EABa\r\n", 1}},
    {"DUPC writes notyet and a NUL",
     {"SORT(1,1,CHA,A) DUPO(1,1) OUTR(1,1,DUPC)", "a\r\nb\r\na\r\n"},
     {0, "a0000002b0000001", 2},
     {0, "anotyet\0bnotyet\0"s, 2}},
    {"the DUPC minimum is 16-bit",
     {"SORT(1,1,CHA,A) DUPO(1,1) OUTR(1,1,DUPC(65538))", "a\r\nb\r\na\r\n"},
     {0, "", 0},
     {0, "anotyet\0"s, 1}},
    // Conditions.
    {"an unquoted condition value is a constant", {"INCL(1,2,CHA,EQ,NY)", "NY\r\nNJ\r\n"}, {202, std::nullopt, 0},
     {0, "NY\r\n", 1}},
    {"no second condition field", {"INCL(1,1,CHA,EQ,2,1)", "aa\r\nab\r\n"}, {0, "aa\r\n", 1}, {208, std::nullopt, 0}},
    {"no \"&E\" condition values",
     {"APOS INCL(1,2,CHA,EQ,'&EAB')", "\xC1\xC2\r\n&EAB\r\n"},
     {0, "\xC1\xC2\r\n", 1},
     {0, "", 0}},
    // Conflicts: 18 flags and a matrix of their own.
    {"KEYO with OUTR", {"KEYO OUTR(1,1)", "b\r\na\r\n"}, {10407, std::nullopt, 0},
     {0, "\x01\0\0\0\x02\0\0\0"s, 2}},
    {"ADDR with RV",
     {"ADDR FILE(RV)", kRvHeader + "\x01" "a." "\x01" "b."},
     {10116, std::nullopt, 0},
     {0, kRvHeader + "\x01\0\0\0\x02\0\0\0"s, 2}},
    // Memory: B = (CORE div handle count) x 1024.
    {"CORE is divided by the handle count itself", {"CORE(25) SORT(1,1,CHA,A)", "b\r\na\r\n"},
     {225, std::nullopt, 0}, {0, "a\r\nb\r\n", 2}},
    // Key fields and compares.
    {"a \"#n\" search ends one byte before the record's end",
     {"FILE(FIX,4) SORT(#2,CHA,A)", "1,cd2,ba"},
     {0, "1,cd2,ba", 2},
     {0, "2,ba1,cd", 2}},
    {"NUM is never read as EBCDIC",
     {"SORT(1,2,NUM,A)", "\xF2\xF0\r\n\xF1\xF0\r\n"},
     {0, "\xF1\xF0\r\n\xF2\xF0\r\n", 2},
     {0, "\xF2\xF0\r\n\xF1\xF0\r\n", 2}},
    // Formats and BYPA.
    {"FE writes no end byte", {"FILE(FE) RECO(2)", "ab\x1Axy"}, {0, "ab\x1A", 1}, {0, "ab", 1}},
    {"the BYPA count is 16-bit", {"BYPA(65539,D)", "xyza\r\nb\r\n"}, {0, "", 0}, {0, "a\r\nb\r\n", 2}},
};

TEST_F(LevelsTest, EachDifferenceAsAWholeJob) {
  for (const Row& row : kRows) {
    if (row.later_fault) services.fail(row.later_fault->op, row.later_fault->nth, dir.file(row.later_fault->file));
    expect(run(later, row.job), row.later, std::string("later level: ") + row.difference);
    services.clear_faults();
    expect(run(earlier, row.job), row.earlier, std::string("earlier level: ") + row.difference);
  }
}

// The output may name an input only for a plain SORT or MERG; the earlier
// level has no OVER to allow it otherwise.
TEST_F(LevelsTest, OutputCheckWithoutOver) {
  const char* const rebuilding[] = {
      "ADDR", "KEYO", "INCL(1,1,CHA,EQ,\"a\")", "OMIT(1,1,CHA,EQ,\"a\")", "OUTR(1,3)", "DUPO", "DUPE", "DUPI", "SUM",
  };
  Job job{"", "b\r\na\r\n", std::nullopt, true};
  expect(run(later, job), {STATUS_OUTPUT_IS_INPUT, "b\r\na\r\n", 0}, "copy, later level");
  expect(run(earlier, job), {STATUS_OUTPUT_IS_INPUT, "b\r\na\r\n", 0}, "copy, earlier level");
  job.control = "SORT(1,1,CHA,A)";
  expect(run(later, job), {0, "a\r\nb\r\n", 2}, "plain SORT, later level");
  expect(run(earlier, job), {0, "a\r\nb\r\n", 2}, "plain SORT, earlier level");
  for (const char* statement : rebuilding) {
    job.control = std::string("SORT(1,1,CHA,A) ") + statement;
    EXPECT_EQ(run(later, job).status, STATUS_OUTPUT_IS_INPUT) << job.control;
    EXPECT_EQ(run(earlier, job).status, STATUS_OUTPUT_IS_INPUT) << job.control;
    job.control += " OVER";
    EXPECT_EQ(run(later, job).status, 0) << job.control;
    EXPECT_EQ(run(earlier, job).status, STATUS_BAD_KEYWORD) << job.control;
  }
}

// Block size, descriptor capacity and CORE after the job, with 20 handles.
TEST_F(LevelsTest, MemorySizing) {
  struct Level {
    uint16_t core;
    uint32_t block;
    uint32_t capacity;
  };
  struct Case {
    const char* control;
    Level later;
    Level earlier;
  } cases[] = {
      // No CORE: the later level's default 2000, the earlier level's fixed 60000 bytes.
      {"SORT(1,1,CHA,A)", {2000, 61152, 5096}, {0, 60000, 5000}},
      {"SORT(1,1,CHA,A) CORE(0)", {0, 61152, 5096}, {0, 60000, 5000}},
      // Descriptor area 10 x B at the later level, 4 x B at the earlier one.
      {"SORT(1,1,CHA,A) CORE(600)", {600, 20480, 5096}, {600, 30720, 5000}},
      {"SORT(1,1,CHA,A) CORE(100)", {100, 3072, 2560}, {100, 5120, 1706}},
  };
  for (const Case& c : cases) {
    Job job{c.control, "b\r\na\r\n"};
    for (auto [e, level] : {std::pair{&later, c.later}, std::pair{&earlier, c.earlier}}) {
      SCOPED_TRACE(std::string(c.control) + (e == &later ? " (later level)" : " (earlier level)"));
      expect(run(*e, job), {0, "a\r\nb\r\n", 2}, c.control);
      EXPECT_EQ(e->handle_count, 20);
      EXPECT_EQ(e->core_kilobytes, level.core);
      EXPECT_EQ(e->block_size, level.block);
      EXPECT_EQ(e->descriptor_capacity, level.capacity);
    }
  }
}

// The capacity decides how many runs a job needs: with CORE(100), 2560
// descriptors a run at the later level, 1706 at the earlier one.
TEST_F(LevelsTest, DescriptorCapacityDecidesTheRuns) {
  std::string sorted = numbered_lines(5000, true);
  Job job{"SORT(1,4,CHA,A) CORE(100)", numbered_lines(5000, false)};
  expect(run(later, job), {0, sorted, 5000}, "later level");
  EXPECT_EQ(later.work_file_count, 2);
  expect(run(earlier, job), {0, sorted, 5000}, "earlier level");
  EXPECT_EQ(earlier.work_file_count, 3);
  // Without CORE a run of 5000 descriptors fills the earlier level's whole
  // array, so it goes to a work file as a full run does; the later level's
  // array holds 5096.
  job.control = "SORT(1,4,CHA,A)";
  expect(run(later, job), {0, sorted, 5000}, "later level, no CORE");
  EXPECT_EQ(later.work_file_count, 0);
  expect(run(earlier, job), {0, sorted, 5000}, "earlier level, no CORE");
  EXPECT_EQ(earlier.work_file_count, 1);
}

// The earlier level sorts its runs with quick_sort, which keeps the exchange
// it chose in the engine: words, as the descriptor's width is even.
TEST_F(LevelsTest, RunSortExchange) {
  for (bool ascending : {true, false}) {
    Job job{"SORT(1,4,CHA,A)", numbered_lines(4999, ascending)};
    std::string sorted = numbered_lines(4999, true);
    expect(run(later, job), {0, sorted, 4999}, "later level");
    EXPECT_EQ(later.exchange.routine, nullptr);
    expect(run(earlier, job), {0, sorted, 4999}, "earlier level");
    EXPECT_EQ(earlier.work_file_count, 0);  // one run, sorted in memory
    EXPECT_EQ(earlier.exchange.routine, &earlier::swap_words);
    EXPECT_EQ(earlier.exchange.swap_count, sizeof(RecordDescriptor) / 2);
  }
  // A run of one record is sorted too: the exchange is chosen all the same.
  expect(run(earlier, {"SORT(1,1,CHA,A)", "a\r\n"}), {0, "a\r\n", 1}, "one record");
  EXPECT_EQ(earlier.exchange.routine, &earlier::swap_words);
}

// compare_records of a record with itself: -1 at the earlier level, +1 at
// the later one; records with equal keys order by sequence at both.
TEST_F(LevelsTest, CompareRecordsOfEqualRecords) {
  std::string bytes = "aa";
  RecordDescriptor a{reinterpret_cast<uint8_t*>(bytes.data()), 1, 1, 1};
  RecordDescriptor b{reinterpret_cast<uint8_t*>(bytes.data() + 1), 1, 2, 1};
  for (auto [e, same] : {std::pair{&later, 1}, std::pair{&earlier, -1}}) {
    expect(run(*e, {"SORT(1,1,CHA,A)", "b\r\na\r\n"}), {0, "a\r\nb\r\n", 2}, "sort");
    EXPECT_EQ(e->compare_records(a, a), same);
    EXPECT_EQ(e->compare_records(a, b), -1);
    EXPECT_EQ(e->compare_records(b, a), 1);
  }
}

// The group count is 16-bit at the earlier level. It stops at 65535 rather
// than wrapping, so a group of 65537 equal records is no lone record there
// either (DUPE writes none of it).
TEST_F(LevelsTest, GroupCountOfSixteenBits) {
  std::string input;
  for (int i = 0; i < 65537; ++i) input += "A\r\n";
  Job job{"SORT(1,1,CHA,A) DUPE", input};
  expect(run(later, job), {0, "", 0}, "later level");
  EXPECT_EQ(later.group_count, 65537u);
  expect(run(earlier, job), {0, "", 0}, "earlier level");
  EXPECT_EQ(earlier.group_count, 0xFFFFu);
}

// The earlier level opens its inputs and the ALTS file without a share mode.
TEST_F(LevelsTest, FilesOpenWithoutAShareMode) {
  std::string alts = dir.file("seq.alt");
  std::string image(265, '\x01');
  image[0] = '\xAC';
  std::string input = dir.file("in");
  auto modes = [&](Engine& e, const std::string& control) {
    common::testing::write_file(alts, image);
    services.share_modes.clear();
    services.opened.clear();
    common::testing::write_file(input, "b\r\na\r\n");
    std::string output = dir.file("out");
    std::string text = work() + control;
    uint32_t count = 0;
    uint16_t status = 0;
    e.c_s_2mains(input.data(), static_cast<uint16_t>(input.size()), output.data(),
                 static_cast<uint16_t>(output.size()), text.data(), static_cast<uint16_t>(text.size()), &count,
                 &status);
    EXPECT_EQ(status, 0) << control;
    return std::pair{services.share_modes_of(alts), services.share_modes_of(input)};
  };
  const std::string control = "ALTS(" + alts + ") SORT(1,1,ALT,A)";
  auto [later_alts, later_inputs] = modes(later, "OPEN(48) " + control);
  EXPECT_EQ(later_alts, std::vector<uint16_t>{0x40});
  EXPECT_EQ(later_inputs, std::vector<uint16_t>{48});
  auto [earlier_alts, earlier_inputs] = modes(earlier, control);
  EXPECT_EQ(earlier_alts, std::vector<uint16_t>{0});
  EXPECT_EQ(earlier_inputs, std::vector<uint16_t>{0});

  // A share mode in the state (no statement of the earlier level sets one)
  // is not used at that level.
  earlier.share_mode = 48;
  std::string name = input;
  earlier.token = reinterpret_cast<const uint8_t*>(name.data());
  earlier.token_length = static_cast<uint16_t>(name.size());
  services.share_modes.clear();
  services.opened.clear();
  ASSERT_TRUE(earlier.open_input_file());
  EXPECT_EQ(services.share_modes_of(input), std::vector<uint16_t>{0});
  services.close(earlier.input_handle);
  earlier.input_handle = kNoHandle;
}

// The OS/2 build raises the process's open-file limit to 50 before a job; on
// the host that is the soft RLIMIT_NOFILE. With a low limit the later level
// and the DOS build of the earlier level find fewer than 30 handles, the OS/2
// build all 30.
TEST(LevelsOs2Test, RaisesTheProcessLimitOfOpenFiles) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 64) GTEST_SKIP() << "hard limit below 64";
  struct Restore {
    rlimit limit;
    ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
  } restore{saved};

  // A new file takes the lowest free number below the limit: a limit that
  // leaves 8 numbers free, and room for 30 handles below 50.
  std::set<int> open_files;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    open_files.insert(std::stoi(entry.path().filename().string()));
  }
  auto free_below = [&](int limit) {
    int n = 0;
    for (int fd = 0; fd < limit; ++fd) n += open_files.count(fd) == 0;
    return n;
  };
  if (free_below(50) < 34) GTEST_SKIP() << "too many files open below 50";
  int limit = 0;
  while (free_below(limit) < 8) ++limit;
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(limit);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);

  common::testing::TempDir dir;
  std::string input = dir.file("in");
  common::testing::write_file(input, "b\r\na\r\n");
  std::string output = dir.file("out");
  std::string control = "WORK(" + dir.work_prefix() + ") SORT(1,1,CHA,A)";
  PosixSystemServices services;
  auto handles = [&](EngineVariant variant) {
    Engine e{services, variant};
    uint32_t count = 0;
    uint16_t status = 0;
    e.c_s_2mains(input.data(), static_cast<uint16_t>(input.size()), output.data(),
                 static_cast<uint16_t>(output.size()), control.data(), static_cast<uint16_t>(control.size()),
                 &count, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(common::testing::read_file(output), "a\r\nb\r\n");
    rlimit now{};
    getrlimit(RLIMIT_NOFILE, &now);
    return std::pair{e.handle_count, now.rlim_cur};
  };
  auto [later_handles, later_limit] = handles(kLaterDos);
  EXPECT_LT(later_handles, 30);
  EXPECT_EQ(later_limit, low.rlim_cur);
  auto [dos_handles, dos_limit] = handles(kEarlierDos);
  EXPECT_LT(dos_handles, 30);
  EXPECT_EQ(dos_limit, low.rlim_cur);
  auto [os2_handles, os2_limit] = handles(kEarlierOs2);
  EXPECT_EQ(os2_handles, 30);
  EXPECT_EQ(os2_limit, 50u);
}

}  // namespace
}  // namespace engine
