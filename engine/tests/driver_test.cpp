// The job driver: the entries, the step order, the output-is-input check and
// the clean-up, as whole jobs on fault-injecting services.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flow_fixture.h"

namespace engine {
namespace {

// Runs sort and copy jobs through the engine and compares the status, the record count, the output
// bytes and the traces left in the services: calls made, open handles, live allocations, work
// files. The tables for the output check stop earlier: they parse a control text, set the input
// names and call the check alone. Elsewhere a job runs to its end or its failure, while the
// services fail a chosen call, answer the console or limit the handles. The services outlive a
// single job, so several counts are compared with a value read just before it.
class DriverTest : public FlowTest {
 protected:
  // 7919 is prime, so for an n that is not a multiple of it the numbers are a permutation of 0 to
  // n-1: no duplicates, but out of order. With n = 3000 the lines start 0, 1919, 838. At the
  // default width a line takes 10 bytes with its CR LF.
  static std::string lines(int n, int width = 8) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      std::string number = std::to_string((i * 7919) % n);
      // The width must hold the digits of n-1: with a longer number the unsigned subtraction would
      // wrap round to a huge count.
      out += std::string(width - number.size(), '0') + number + "\r\n";
    }
    return out;
  }
};

// A plain copy onto an input is refused, and SORT alone lifts that. INCL, DUPO, SUM, KEYO or OUTR
// beside SORT bring the refusal back, and OVER lifts it again for INCL. A name in brackets does
// not count as an input, so "[A.DAT]" alone ends with the no-input status.
TEST_F(DriverTest, OutputMayNameAnInputOnlyWhereThatIsSafe) {
  struct Case {
    const char* inputs;
    const char* output;
    const char* control;
    EngineVariant variant;
    uint16_t status;  // of the check alone
  } cases[] = {
      {"A.DAT+B.DAT", "B.DAT", "", kLaterDos, STATUS_OUTPUT_IS_INPUT},
      {"A.DAT,B.DAT", "B.DAT", "", kLaterDos, STATUS_OUTPUT_IS_INPUT},
      {"A.DAT+B.DAT", "B.DAT", "SORT(1,1,CHA,A)", kLaterDos, 0},
      {"A.DAT+B.DAT", "B.DAT", "SORT(1,1,CHA,A) INCL(1,1,CHA,EQ,\"A\")", kLaterDos, STATUS_OUTPUT_IS_INPUT},
      {"A.DAT+B.DAT", "B.DAT", "SORT(1,1,CHA,A) INCL(1,1,CHA,EQ,\"A\") OVER", kLaterDos, 0},
      {"A.DAT+B.DAT", "B.DAT", "SORT(1,1,CHA,A) DUPO", kLaterDos, STATUS_OUTPUT_IS_INPUT},
      {"A.DAT+B.DAT", "B.DAT", "SORT(1,1,CHA,A) SUM", kLaterDos, STATUS_OUTPUT_IS_INPUT},
      {"A.DAT+B.DAT", "B.DAT", "SORT(1,1,CHA,A) KEYO", kLaterDos, STATUS_OUTPUT_IS_INPUT},
      {"A.DAT+B.DAT", "B.DAT", "SORT(1,1,CHA,A) OUTR(1,1)", kEarlierDos, STATUS_OUTPUT_IS_INPUT},
      {"A.DAT+B.DAT", "B.DAT", "SORT(1,1,CHA,A)", kEarlierDos, 0},
      {"B.DAT", "b.dat", "", kLaterDos, 0},
      {"[B.DAT] A.DAT", "B.DAT", "", kLaterDos, 0},
      {"\"MY B.DAT\"", "MY B.DAT", "", kLaterDos, 0},  // the output name ends at its blank
      {"A.DAT", "   ", "", kLaterDos, 0},
      {"", "B.DAT", "", kLaterDos, STATUS_NO_INPUT},
      {"[A.DAT]", "B.DAT", "SORT(1,1,CHA,A) OMIT(1,1,CHA,EQ,\"A\")", kLaterDos, STATUS_NO_INPUT},
  };
  for (const Case& c : cases) {
    std::string inputs = c.inputs, output = c.output;
    parsed(c.control, c.variant, output);
    set_inputs(inputs);
    // The status is looked at only when the check fails; a check that passes counts as 0 whatever
    // the field holds.
    EXPECT_EQ(e().check_output_not_input() ? 0 : e().status, c.status) << c.inputs << " / " << c.output << " / "
                                                                        << c.control;
  }
}

TEST_F(DriverTest, SortMayReplaceOneOfItsInputs) {
  std::string a = in("a", "b\r\n"), b = in("b", "c\r\na\r\n");
  // The output b is itself read as the second input, so the result must still hold its old records
  // c and a beside the b from the other file.
  ASSERT_EQ(job(a + "+" + b, b, work() + "SORT(1,1,CHA,A)"), 0);
  EXPECT_EQ(common::testing::read_file(b), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(job(a + "+" + b, b, work()), STATUS_OUTPUT_IS_INPUT);
  EXPECT_EQ(common::testing::read_file(b), "a\r\nb\r\nc\r\n");  // untouched
}

TEST_F(DriverTest, AnOutputThatIsAnInputUnderAnotherNameIsRefused) {
  const std::string input = in("in.txt", "a\r\n");
  in("other.txt", "b\r\n");
  // A comparison of names would miss both links: they share no spelling with the input, yet
  // writing through either would change the same file.
  std::filesystem::create_hard_link(input, dir.file("hard.txt"));
  std::filesystem::create_symlink(input, dir.file("soft.txt"));
  // The double plays the run time's name mapping: the case rule and a drive.
  services.alias(dir.file("IN.TXT"), input);
  services.alias("C:\\IN.TXT", input);
  const std::string other = dir.file("other.txt");
  struct Case {
    std::string inputs;
    std::string output;
    const char* control;
  } cases[] = {
      {input, dir.path().string() + "/./in.txt", ""},
      {input, dir.file("IN.TXT"), ""},
      {input, "C:\\IN.TXT", "APPE"},
      {other + " C:\\IN.TXT", input, ""},
      {input, dir.file("hard.txt"), "APPE"},
      {dir.file("soft.txt"), input, "SORT(1,1,CHA,A) INCL(1,1,CHA,GE,\"a\")"},
      {other + "+" + dir.file("soft.txt"), input, "APPE", },
      {"\"" + dir.file("soft.txt") + "\"", input, ""},
  };
  for (const Case& c : cases) {
    parsed(c.control, kLaterDos, c.output);
    set_inputs(c.inputs);
    EXPECT_FALSE(e().check_output_not_input()) << c.inputs << " -> " << c.output;
    EXPECT_EQ(e().status, STATUS_OUTPUT_IS_INPUT) << c.inputs << " -> " << c.output;
  }
  // The earlier level has the same check.
  parsed("", kEarlierDos, dir.file("hard.txt"));
  set_inputs(input);
  EXPECT_FALSE(e().check_output_not_input());
}

TEST_F(DriverTest, ACopyIntoItsOwnInputIsRefusedBeforeAnyWrite) {
  // With several runs the copy would cut the input it is still reading.
  const std::string data = lines(6000);
  const std::string input = in("in.txt", data);
  const int creates = services.calls(Op::create), updates = services.calls(Op::open_read_write),
            outputs = services.calls(Op::open_or_create);
  uint32_t count = 99;
  EXPECT_EQ(job(input, dir.path().string() + "/./in.txt", work() + "CORE(40)", &count), STATUS_OUTPUT_IS_INPUT);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(services.calls(Op::create), creates);
  EXPECT_EQ(services.calls(Op::open_read_write), updates);
  EXPECT_EQ(services.calls(Op::open_or_create), outputs);
  EXPECT_EQ(common::testing::read_file(input), data);
}

// The descriptor the job's first file gets: the lowest one free now, since
// the probe closes all its handles again before the job opens anything.
int next_free_descriptor() {
  int fd = ::open("/dev/null", O_RDONLY);
  ::close(fd);
  return fd;
}

// A name that passes the check by name but opens a file the job holds: the
// input a copy is still reading, or the first work file of a merge.
TEST_F(DriverTest, AnOutputNamedByADescriptorOfTheJobIsRefusedWhenOpened) {
  const std::string data = lines(2000, 10);  // 24,000 bytes: many runs with CORE(40)
  struct Case {
    const char* what;
    const char* control;
    EngineVariant variant;
  } cases[] = {
      {"a copy", "CORE(40)", kLaterDos},
      {"a copy that appends", "CORE(40) APPE", kLaterDos},
      {"a sort with INCL, into its merge", "SORT(1,10,CHA,A) INCL(1,1,CHA,NE,\"x\") CORE(40)", kLaterDos},
      {"a copy at the earlier level", "CORE(40)", kEarlierDos},
      {"a sort with INCL at the earlier level", "SORT(1,10,CHA,A) INCL(1,1,CHA,NE,\"x\") CORE(40)", kEarlierDos},
  };
  for (const std::string fd_dir : {"/proc/self/fd/", "/dev/fd/"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(fd_dir + ": " + c.what);
      const std::string input = in("IN.TXT", data);
      // Appending to its own input would not end: a full disk stops it.
      services.fail(Op::write, 200, fd_dir);
      uint32_t count = 99;
      EXPECT_EQ(job(input, fd_dir + std::to_string(next_free_descriptor()), work() + c.control, &count, c.variant),
                STATUS_OUTPUT_IS_INPUT);
      EXPECT_EQ(count, 0u);
      EXPECT_EQ(common::testing::read_file(input).size(), data.size());
      EXPECT_TRUE(common::testing::read_file(input) == data);
      EXPECT_EQ(services.open_handles(), 0);
      services.clear_faults();
      for (const std::string& name : left_over()) std::filesystem::remove(dir.file(name));
    }
  }
}

TEST_F(DriverTest, ANameThatChangesBetweenTheCheckAndTheOpenIsCaughtAtTheOpen) {
  const std::string data = lines(2000, 10);
  const std::string input = in("in.txt", data);
  in("decoy.txt", "");
  std::filesystem::create_symlink(input, dir.file("link.txt"));
  // The link leads to the decoy while the names are checked and to the input
  // when the output is opened.
  services.alias(dir.file("link.txt"), dir.file("decoy.txt"));
  for (const char* control : {"CORE(40)", "CORE(40) APPE", "SORT(1,10,CHA,A) OMIT(1,1,CHA,EQ,\"0\")"}) {
    services.fail(Op::write, 200, "link.txt");
    EXPECT_EQ(job(input, dir.file("link.txt"), work() + control), STATUS_OUTPUT_IS_INPUT) << control;
    EXPECT_EQ(common::testing::read_file(input).size(), data.size()) << control;
    EXPECT_TRUE(common::testing::read_file(input) == data) << control;
    services.clear_faults();
  }
}

TEST_F(DriverTest, AnOutputNamedLikeTheJobsOwnFilesIsNeverOneOfThem) {
  const std::string input = in("in", lines(3000));
  const char* control = "SORT(1,8,CHA,A) CORE(40) BYPA(2,R)";  // work files 1 to 4 and the kept header
  ASSERT_EQ(run(input, control), 0);
  const std::string expected = out();
  std::filesystem::remove(dir.file("out"));
  // Written as the job would write its own names, the name makes the probe
  // take the next clock value.
  for (const char* name : {"sw000123.00", "sw000123.001", "sw000123.004", "sw000123.00z", "sw000123.00X"}) {
    services.set_clock({kClock, kClock + 1});
    EXPECT_EQ(job(input, dir.file(name), work() + control), 0) << name;
    EXPECT_TRUE(common::testing::read_file(dir.file(name)) == expected) << name;
    EXPECT_EQ(left_over(), std::vector<std::string>{name});
    for (const std::string& left : left_over()) std::filesystem::remove(dir.file(left));
  }
  // Written otherwise, the name is found to be one of them when it is opened;
  // the job's work files stay, as after any failure.
  for (const char* name : {"sw000123.00", "sw000123.001", "sw000123.00z"}) {
    services.set_clock({kClock});
    EXPECT_EQ(job(input, dir.path().string() + "/./" + name, work() + control), STATUS_OUTPUT_IS_INPUT) << name;
    EXPECT_FALSE(left_over().empty()) << name;
    EXPECT_EQ(services.open_handles(), 0);
    for (const std::string& left : left_over()) std::filesystem::remove(dir.file(left));
  }
}

TEST_F(DriverTest, NamesOfDifferentFilesPassTheOutputCheck) {
  const std::string input = in("in.txt", "b\r\na\r\n");
  // Another file, a file that does not exist yet, and a name the host cannot
  // tell anything about are none of the inputs.
  in("IN.TXT", "");
  ASSERT_EQ(job(input, dir.file("IN.TXT"), work()), 0);
  EXPECT_EQ(common::testing::read_file(dir.file("IN.TXT")), "b\r\na\r\n");
  ASSERT_EQ(job(input, dir.file("new.txt"), work()), 0);
  EXPECT_EQ(common::testing::read_file(dir.file("new.txt")), "b\r\na\r\n");
  services.fail(Op::identify_file, 1);
  ASSERT_EQ(job(input, dir.file("new.txt"), work() + "APPE"), 0);
  EXPECT_EQ(common::testing::read_file(dir.file("new.txt")), "b\r\na\r\nb\r\na\r\n");
  services.fail(Op::identify_handle, 1);
  ASSERT_EQ(job(input, dir.file("new.txt"), work()), 0);
  EXPECT_EQ(common::testing::read_file(dir.file("new.txt")), "b\r\na\r\n");
  EXPECT_EQ(common::testing::read_file(input), "b\r\na\r\n");
  // A device takes the output as it always did: it has no length to cut.
  EXPECT_EQ(job(input, "/dev/null", work() + "SORT(1,1,CHA,A) INCL(1,1,CHA,NE,\"x\")"), 0);
}

TEST_F(DriverTest, StatusAndCountOfEveryKindOfEnd) {
  std::string input = in("in", "b\r\na\r\n");
  uint32_t count = 99;
  EXPECT_EQ(run(input, "SORT(1,1,XXX,A)", &count), STATUS_BAD_TYPE);
  EXPECT_EQ(count, 0u);
  // The bad type is found before the output is created, so a mistake in the control text leaves no
  // empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
  EXPECT_EQ(run(input, "CORE(10)", &count), STATUS_NO_MEMORY);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(run(input, "SORT(1,1,CHA,A)", &count), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(out(), "a\r\nb\r\n");
  // A blank name passes the output check, as its table above shows, and fails only when the output
  // is opened.
  EXPECT_EQ(job(input, "   ", work()), STATUS_OUTPUT_OPEN_FAILED);  // no output name
  EXPECT_TRUE(left_over().empty());
  // Taken after the last failed job, so memory and handles must be given back on the error paths
  // as well as after success.
  EXPECT_EQ(services.live_allocations(), 0);
  EXPECT_EQ(services.open_handles(), 0);
}

TEST_F(DriverTest, TheSortFilesEntryTakesNulTerminatedTexts) {
  std::string input = in("in", "b\r\na\r\n"), output = dir.file("out"), control = work() + "SORT(1,1,CHA,D)";
  make();
  uint32_t count = 0;
  // Preset to 1 so that the 0 expected below must come from the entry itself, which gives the
  // status both as its result and through this pointer.
  uint16_t status = 1;
  EXPECT_EQ(e().sort_files(input.c_str(), output.c_str(), control.c_str(), &count, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(out(), "b\r\na\r\n");
}

TEST_F(DriverTest, TheCountedEntryReadsNoByteBeyondItsLengths) {
  // Each text in a heap block of exactly its length, without a NUL, so that
  // the address sanitizer sees any byte read beyond it.
  auto exact = [](const std::string& text) { return std::vector<char>(text.begin(), text.end()); };
  std::vector<char> inputs = exact(in("in", "b\r\na\r\n")), output = exact(dir.file("out")),
                    control = exact(work() + "SORT(1,1,CHA,D)");
  make();
  uint32_t count = 0;
  uint16_t status = 1;
  EXPECT_EQ(e().c_s_2mains(inputs.data(), static_cast<uint16_t>(inputs.size()), output.data(),
                           static_cast<uint16_t>(output.size()), control.data(),
                           static_cast<uint16_t>(control.size()), &count, &status),
            0);
  EXPECT_EQ(out(), "b\r\na\r\n");
  // Shorter lengths cut the texts: what lies beyond them is never looked at.
  std::vector<char> longer_inputs = exact(dir.file("in") + "+" + dir.file("missing"));
  std::vector<char> longer_output = exact(dir.file("out") + "2");
  // The last four characters, "BAD(", are cut off by the length passed below. If they were read,
  // the control text would no longer be a valid one.
  std::vector<char> longer_control = exact(work() + "SORT(1,1,CHA,A)BAD(");
  // The lengths of the first call are reused: they end the inputs before "+" and the missing file,
  // and the output name before its "2". The engine is the same one, so this also shows that it can
  // run a second job.
  EXPECT_EQ(e().c_s_2mains(longer_inputs.data(), static_cast<uint16_t>(inputs.size()), longer_output.data(),
                           static_cast<uint16_t>(output.size()), longer_control.data(),
                           static_cast<uint16_t>(longer_control.size() - 4), &count, &status),
            0);
  EXPECT_EQ(out(), "a\r\nb\r\n");
}

TEST_F(DriverTest, FailuresAfterAllocationKeepTheirStatus) {
  expect_faults(in("in", lines(3000)),
                {
                    {"create the output", Op::open_or_create, "out", 1, "SORT(1,8,CHA,A)",
                     STATUS_OUTPUT_OPEN_FAILED},
                    {"empty the output", Op::truncate, "out", 1, "SORT(1,8,CHA,A)", STATUS_OUTPUT_OPEN_FAILED},
                    {"write the output", Op::write, "out", 1, "SORT(1,8,CHA,A)", STATUS_OUTPUT_WRITE_FAILED},
                    {"close the output after its run", Op::close, "out", 1, "SORT(1,8,CHA,A)",
                     STATUS_OUTPUT_CLOSE_FAILED},
                    {"close a run work file", Op::close, ".001", 1, "SORT(1,8,CHA,A) CORE(40)",
                     STATUS_OUTPUT_CLOSE_FAILED},
                    {"create a run work file", Op::create, ".002", 1, "SORT(1,8,CHA,A) CORE(40)",
                     STATUS_OUTPUT_OPEN_FAILED},
                    {"create the merged output", Op::open_or_create, "out", 1, "SORT(1,8,CHA,A) CORE(40)",
                     STATUS_OUTPUT_OPEN_FAILED},
                    {"close the merged output", Op::close, "out", 1, "SORT(1,8,CHA,A) CORE(40)",
                     STATUS_MERGE_OUTPUT_CLOSE_FAILED},
                    {"delete a merged work file", Op::remove, ".003", 1, "SORT(1,8,CHA,A) CORE(40)",
                     STATUS_WORK_DELETE_FAILED},
                    {"a built record too long for the output buffer", Op::exists, "", 0, "OUTR(1,2000) CORE(40)",
                     STATUS_RECORD_EXCEEDS_OUTPUT_BUFFER},
                    {"delete the kept header", Op::remove, ".00z", 1, "BYPA(2,R)", STATUS_HEADER_DELETE_FAILED},
                    {"copy the kept header", Op::open_read, ".00z", 1, "BYPA(2,R)", STATUS_HEADER_COPY_OPEN_FAILED},
                });
}

TEST_F(DriverTest, AFailedJobLeavesItsWorkFilesAndASuccessfulOneNone) {
  std::string input = in("in", lines(3000));
  ASSERT_EQ(run(input, "SORT(1,8,CHA,A) CORE(40) BYPA(2,R)"), 0);
  EXPECT_TRUE(left_over().empty());
  services.fail(Op::open_or_create, 1, dir.file("out"));
  EXPECT_EQ(run(input, "SORT(1,8,CHA,A) CORE(40) BYPA(2,R)"), STATUS_OUTPUT_OPEN_FAILED);
  std::vector<std::string> left = left_over();
  EXPECT_EQ(left, (std::vector<std::string>{"sw000123.001", "sw000123.002", "sw000123.003", "sw000123.004",
                                            "sw000123.00z"}));
}

TEST_F(DriverTest, ACopyJobOfSeveralRunsIsOneOutputStream) {
  // Groups of equal records straddle the runs; PAUS asks once; the text
  // end marker comes once, after the last run.
  std::string data;
  for (int g = 0; g < 9; ++g) data += std::string(200, static_cast<char>('a' + g)) + "\r\n";
  std::string doubled;
  for (int g = 0; g < 9; ++g) {
    for (int k = 0; k < 300; ++k) doubled += std::string(1, static_cast<char>('a' + g)) + "\r\n";
  }
  std::string many;
  // The copies of the nine records follow each other unsorted, so the output equals the input only
  // if the runs are written in order.
  for (int i = 0; i < 20; ++i) many += data;  // 180 records of 202 bytes: two runs
  std::string input = in("in", many + "\x1A");
  services.set_console_input("\n");
  ASSERT_EQ(run(input, "CORE(40) PAUS"), 0);
  EXPECT_EQ(out(), many + "\x1A");
  EXPECT_EQ(services.console_lines().size(), 2u);

  // Each letter fills 300 records in a row. A filter that started afresh with each run would give
  // a letter twice where its group crosses from one run to the next.
  ASSERT_EQ(run(in("dup", doubled), "CORE(40) DUPO(1,1)"), 0);
  EXPECT_EQ(out(), "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\n");
  ASSERT_EQ(run(dir.file("dup"), "CORE(40) DUPO(1,1) OUTR(DUPC,1,E)"), 0);
  // Each record is a seven-digit count, the letter and CR LF, 10 bytes, so 20 bytes show two
  // groups. A group split between runs would show two counts below 300.
  EXPECT_EQ(out().substr(0, 20), "0000300a\r\n0000300b\r\n");
  // DUPE keeps only records without a duplicate, and every group here has 300.
  ASSERT_EQ(run(dir.file("dup"), "CORE(40) DUPE(1,1)"), 0);
  EXPECT_EQ(out(), "");
}

TEST_F(DriverTest, ASortThatFitsOneRunWritesNoWorkFileAndAsksOnce) {
  std::string input = in("in", "b\r\nc\r\na\r\n");
  services.set_console_input("\n");
  const int creates = services.calls(Op::create), outputs = services.calls(Op::open_or_create);
  ASSERT_EQ(run(input, "SORT(1,1,CHA,A) PAUS"), 0);
  EXPECT_EQ(out(), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(services.calls(Op::create), creates);              // no work file
  EXPECT_EQ(services.calls(Op::open_or_create), outputs + 1);  // the output
  EXPECT_EQ(services.console_lines().size(), 2u);

  // An input without records still makes its (empty) output.
  std::filesystem::remove(dir.file("out"));
  ASSERT_EQ(run(input, "SORT(1,1,CHA,A) OMIT(1,1,CHA,GT,\" \")"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("out")));
  EXPECT_EQ(out(), "");
}

TEST_F(DriverTest, ManyRunsAndIntermediateMerges) {
  // 6 handles and 1024-byte blocks: runs of about 400 records, an
  // intermediate merge at every fourth work file.
  services.limit_open_handles(6);
  std::string data = lines(20000);
  std::vector<std::string> records;
  // The step of 10 is the eight digits plus CR LF that lines() writes; another width there needs
  // another step here.
  for (size_t at = 0; at < data.size(); at += 10) records.push_back(data.substr(at, 10));
  // The numbers have equal lengths, so text order is also numeric order and there are no ties to
  // settle.
  std::sort(records.begin(), records.end());
  std::string expected;
  for (const std::string& r : records) expected += r;
  uint32_t count = 0;
  for (EngineVariant variant : {kLaterDos, kEarlierDos}) {
    services.set_console_input("\n");
    size_t lines_before = services.console_lines().size();
    ASSERT_EQ(run(in("in", data), "SORT(1,8,CHA,A) CORE(16) PAUS", &count, variant), 0);
    EXPECT_EQ(count, 20000u);
    EXPECT_EQ(out(), expected);
    EXPECT_TRUE(left_over().empty());
    EXPECT_EQ(services.console_lines().size(), lines_before + 2);  // asked once, before the final merge
  }
}

TEST_F(DriverTest, TheOs2BuildRaisesTheOpenFileLimit) {
  std::string input = in("in", "a\r\n");
  ASSERT_EQ(run(input, "", nullptr, kEarlierDos), 0);
  // Must come before the OS/2 job: the services keep the requested limit, so a 0 read afterwards
  // would prove nothing.
  EXPECT_EQ(services.requested_file_limit(), 0u);
  ASSERT_EQ(run(input, "", nullptr, kEarlierOs2), 0);
  EXPECT_EQ(services.requested_file_limit(), 50u);
}

}  // namespace
}  // namespace engine
