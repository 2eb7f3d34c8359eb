// Whole jobs through the library's C entries on real files: their outputs
// must equal a stable reference sort byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sort_engine.h"
#include "temp_dir.h"

namespace {

using common::testing::read_file;
using common::testing::TempDir;
using common::testing::write_file;

// Text records of `width` bytes (the CR LF included): a key drawn from
// `keys` values, then the record's input number, so that equal keys can be
// told apart.
std::vector<std::string> make_records(size_t n, unsigned keys, size_t width, unsigned seed) {
  // The generator's sequence is fixed by the seed, so a failing job can be repeated with the same
  // records.
  std::mt19937 random(seed);
  std::vector<std::string> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char head[32];
    // The head is 16 bytes: six key digits, a space, eight digits of input number, a space. Tests
    // rely on the key standing in columns 1 to 6.
    int len = std::snprintf(head, sizeof head, "%06u %08zu ", static_cast<unsigned>(random() % keys), i);
    std::string r(head, static_cast<size_t>(len));
    // Width must be at least 18, or this would cut the input number instead of filling up. At
    // width 24 six filler letters follow the head, and record 27 gets 'b'.
    r.resize(width - 2, static_cast<char>('a' + i % 26));
    out.push_back(r + "\r\n");
  }
  return out;
}

std::string joined(const std::vector<std::string>& records) {
  std::string out;
  for (const std::string& r : records) out += r;
  return out;
}

class JobsTest : public ::testing::Test {
 protected:
  // The closing space parts WORK from the statement that a test puts after it.
  std::string work() const { return "WORK(" + dir.work_prefix() + ") "; }
  uint16_t run(const std::string& inputs, const std::string& control, uint32_t* count = nullptr) {
    std::string output = dir.file("out");
    std::string text = work() + control;
    uint32_t records = 0;
    // Starts at a value no test expects, so an entry that returned its result without storing the
    // status would fail the comparison below.
    uint16_t status = 0xFFFF;
    uint16_t result = C_S_2MAINS(inputs.data(), static_cast<uint16_t>(inputs.size()), output.data(),
                                 static_cast<uint16_t>(output.size()), text.data(),
                                 static_cast<uint16_t>(text.size()), &records, &status);
    EXPECT_EQ(result, status);
    // Copied for failed jobs too, as the failure tests check the count as well as the status.
    if (count != nullptr) *count = records;
    return result;
  }
  std::string input(const std::vector<std::string>& records, const std::string& name = "in") {
    write_file(dir.file(name), joined(records));
    return dir.file(name);
  }
  std::vector<std::string> work_files() {
    std::vector<std::string> out;
    for (const std::string& name : dir.entries()) {
      // True only for names that begin with "sw", so the inputs and outputs in the same directory
      // are not counted.
      if (name.rfind("sw", 0) == 0) out.push_back(name);
    }
    return out;
  }
  // Sorts a job and checks its output against the stable reference order.
  void expect_sorted(const std::vector<std::string>& records, const std::string& control,
                     const std::function<bool(const std::string&, const std::string&)>& before,
                     size_t work_files_before = 0) {
    std::string in = input(records);
    uint32_t count = 0;
    // A failed ASSERT leaves this helper only; the calling test goes on to its next job.
    ASSERT_EQ(run(in, control, &count), 0) << control;
    std::vector<std::string> reference = records;
    // Stability matters here: records with equal keys differ in their input number, so the byte
    // comparison below also catches a sort that swaps them.
    std::stable_sort(reference.begin(), reference.end(), before);
    EXPECT_EQ(count, records.size()) << control;
    // Compared inside EXPECT_TRUE, so a mismatch prints the control text and not two outputs that
    // can run to megabytes.
    EXPECT_TRUE(read_file(dir.file("out")) == joined(reference)) << control;
    EXPECT_EQ(work_files().size(), work_files_before) << control;
  }

  TempDir dir;
};

// Column 1 of a control statement is offset 0 here. The keys are zero-padded, so comparing
// characters gives numeric order, and equal keys compare false both ways, as stable_sort requires.
bool key_ascending(const std::string& a, const std::string& b) { return a.compare(0, 6, b, 0, 6) < 0; }
bool key_descending(const std::string& a, const std::string& b) { return a.compare(0, 6, b, 0, 6) > 0; }

TEST_F(JobsTest, OneRunSorts) {
  auto records = make_records(2000, 500, 40, 1);
  expect_sorted(records, "SORT(1,6,CHA,A)", key_ascending);
  expect_sorted(records, "SORT(1,6,CHA,D)", key_descending);
  // Multi-key: the key's last two digits descending, then its first four ascending.
  expect_sorted(records, "SORT(5,2,CHA,D,1,4,CHA,A)", [](const std::string& a, const std::string& b) {
    // Columns 5 and 6 are offsets 4 and 5. Key 000417 goes before 000316 because 17 is above 16,
    // and 000117 before 000217 because the first four digits decide a tie.
    int c = a.compare(4, 2, b, 4, 2);
    return c != 0 ? c > 0 : a.compare(0, 4, b, 0, 4) < 0;
  });
}

TEST_F(JobsTest, ManyRunsAndIntermediateMerges) {
  // CORE(60) over 30 handles: 1024-byte blocks, runs of a few hundred
  // records, an intermediate merge at every 28th work file.
  auto records = make_records(60000, 5000, 60, 2);
  expect_sorted(records, "SORT(1,6,CHA,A) CORE(60)", key_ascending);
  expect_sorted(records, "SORT(1,6,CHA,D) CORE(60)", key_descending);
  expect_sorted(records, "SORT(3,2,CHA,A,1,2,CHA,D) CORE(60)", [](const std::string& a, const std::string& b) {
    // Keys stay below 5000, so columns 3 and 4 run from 00 to 49 and columns 1 and 2 are 00
    // throughout. That leaves 50 groups of about 1200 records whose inner order is the input
    // order.
    int c = a.compare(2, 2, b, 2, 2);
    return c != 0 ? c < 0 : a.compare(0, 2, b, 0, 2) > 0;
  });
}

TEST_F(JobsTest, EqualKeysKeepInputOrderBeyond65535Records) {
  // Three key values over 100000 records give some 33000 equal keys each. A tie-breaking number
  // kept in 16 bits would wrap and put record 65536 level with record 0.
  auto records = make_records(100000, 3, 24, 3);
  expect_sorted(records, "SORT(1,6,CHA,A) CORE(60)", key_ascending);
  expect_sorted(records, "SORT(1,6,CHA,D)", key_descending);
}

TEST_F(JobsTest, CopyJobsKeepEverything) {
  auto records = make_records(30000, 10, 50, 4);
  std::string in = input(records);
  // Neither text has a SORT statement, which makes the job a copy: the output must keep the
  // input's order, with and without the CORE setting.
  for (const char* control : {"", "CORE(60)"}) {
    uint32_t count = 0;
    ASSERT_EQ(run(in, control, &count), 0);
    EXPECT_EQ(count, records.size());
    EXPECT_TRUE(read_file(dir.file("out")) == joined(records)) << control;
  }
}

TEST_F(JobsTest, FixedRecordsAcrossSeveralInputs) {
  std::string a = dir.file("a"), b = dir.file("b");
  write_file(a, "CCCBBB");
  write_file(b, "AAADDD");
  // Both inputs go in one text, parted by a space. With FIX,3 each six-byte file holds two records
  // without line ends, and the four are sorted together.
  ASSERT_EQ(run(a + " " + b, "FILE(FIX,3) SORT(1,3,CHA,A)"), 0);
  EXPECT_EQ(read_file(dir.file("out")), "AAABBBCCCDDD");
}

TEST_F(JobsTest, SortFilesTakesNulTerminatedTexts) {
  std::string in = input({"b\r\n", "a\r\n"});
  std::string output = dir.file("out"), control = work() + "SORT(1,1,CHA,A)";
  uint32_t count = 0;
  // Starts at nonzero, so the 0 checked below must have been stored by the call.
  uint16_t status = 99;
  EXPECT_EQ(sort_files(in.c_str(), output.c_str(), control.c_str(), &count, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(read_file(output), "a\r\nb\r\n");
}

// The library carries the later level: CR LF between statements, a Z key,
// OPEN, "&E" and the FE end byte, none of which the earlier level knows.
TEST_F(JobsTest, TheLibraryIsTheLaterLevel) {
  // The explicit length keeps the NUL bytes, at which a plain literal would end. The file holds
  // two three-byte records, "b\0x" and "a\0y".
  write_file(dir.file("in"), std::string("b\0x" "a\0y", 6));
  uint32_t count = 0;
  ASSERT_EQ(run(dir.file("in"), "SORT(1,Z,CHA,A)\r\nFILE(FE) RECO(3)\r\nOPEN(64) APOS OUTR('&EA',1,3)", &count), 0);
  EXPECT_EQ(count, 2u);
  // '&EA' puts an EBCDIC A, hex C1, before each record, so two records of four bytes and the end
  // byte 1A make nine. The literals are split because "\xC1a" would read the a as another hex
  // digit.
  EXPECT_EQ(read_file(dir.file("out")), std::string("\xC1" "a\0y" "\xC1" "b\0x" "\x1A", 9));
}

TEST_F(JobsTest, FailedJobsReportTheirStatusAndCount) {
  uint32_t count = 77;
  EXPECT_EQ(run(dir.file("missing"), "SORT(1,1,CHA,A)", &count), STATUS_INPUT_OPEN_FAILED);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(run("", "", &count), STATUS_NO_INPUT);
  // The input is missing here too, yet the bad order is what gets reported: the control text is
  // checked before the input is opened.
  EXPECT_EQ(run(dir.file("missing"), "SORT(1,1,CHA,Q)", &count), STATUS_BAD_ORDER);
}

TEST_F(JobsTest, AFailedJobsFilesAreLeftAloneByTheNextJob) {
  auto records = make_records(5000, 100, 40, 5);
  std::string in = input(records);
  // The output's directory does not exist: the final merge cannot create it.
  std::string output = dir.file("no-such-directory/out"), control = work() + "SORT(1,6,CHA,A) CORE(60) BYPA(8,R)";
  uint32_t count = 0;
  uint16_t status = 0;
  // Called directly because run() always writes to "out", which can be created.
  ASSERT_EQ(C_S_2MAINS(in.data(), static_cast<uint16_t>(in.size()), output.data(),
                       static_cast<uint16_t>(output.size()), control.data(), static_cast<uint16_t>(control.size()),
                       &count, &status),
            STATUS_OUTPUT_OPEN_FAILED);
  std::vector<std::string> left = work_files();
  ASSERT_GT(left.size(), 2u);
  std::vector<std::string> contents;
  // Names alone would not show a file that a later job had overwritten, so the contents are kept
  // for comparison.
  for (const std::string& name : left) contents.push_back(read_file(dir.file(name)));

  // The next jobs, most likely in the same second, take other names.
  for (int i = 0; i < 3; ++i) expect_sorted(records, "SORT(1,6,CHA,A) CORE(60)", key_ascending, left.size());
  // Each later job must remove its own work files and none of these.
  ASSERT_EQ(work_files(), left);
  for (size_t i = 0; i < left.size(); ++i) EXPECT_TRUE(read_file(dir.file(left[i])) == contents[i]) << left[i];
  for (const std::string& name : left) std::filesystem::remove(dir.file(name));
}

TEST_F(JobsTest, TwoJobsAtOnceInOneWorkDirectory) {
  auto records = make_records(40000, 1000, 40, 6);
  std::string in = input(records);
  std::vector<std::string> reference = records;
  std::stable_sort(reference.begin(), reference.end(), key_ascending);
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      std::string output = dir.file("out" + std::to_string(c)), control = work() + "SORT(1,6,CHA,A) CORE(60)";
      uint32_t count = 0;
      uint16_t status = 0;
      C_S_2MAINS(in.data(), static_cast<uint16_t>(in.size()), output.data(), static_cast<uint16_t>(output.size()),
                 control.data(), static_cast<uint16_t>(control.size()), &count, &status);
      // _exit runs no destructors, so the child's copy of the fixture cannot touch the directory
      // that the parent and the other job still use. It also keeps the child out of the checks
      // below.
      _exit(status == 0 && count == records.size() ? 0 : 1);
    }
  }
  // Both children must have ended before the outputs are read and the work files are counted.
  for (pid_t child : children) {
    int result = 0;
    ASSERT_EQ(waitpid(child, &result, 0), child);
    EXPECT_TRUE(WIFEXITED(result) && WEXITSTATUS(result) == 0);
  }
  for (int c = 0; c < 2; ++c) EXPECT_TRUE(read_file(dir.file("out" + std::to_string(c))) == joined(reference));
  EXPECT_TRUE(work_files().empty());
}

}  // namespace
