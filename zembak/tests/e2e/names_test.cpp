// File names in the engine's texts go through the run time's drive table and
// the DOS case rule: drive letters map to host directories, and a name that
// does not exist as written finds the one file that matches it ignoring case.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "temp_dir.h"

extern char** environ;

namespace {

using common::testing::read_file;
using common::testing::TempDir;
using common::testing::write_file;

int run_driver(const std::vector<std::string>& args, const std::string& drives) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("KORAX_DRIVES=", 0) != 0) env_strings.emplace_back(*e);
  if (!drives.empty()) env_strings.push_back("KORAX_DRIVES=" + drives);
  std::vector<char*> env;
  for (std::string& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<std::string> argv_strings{SORT_FILES_DRIVER};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, SORT_FILES_DRIVER, nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

TEST(EngineNames, DriveLettersMapThroughTheDriveTable) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "data");
  write_file(dir.file("data/in.dat"), "B\r\nA\r\n");
  std::string drives = "D=" + dir.path().string();
  EXPECT_EQ(run_driver({"D:\\DATA\\IN.DAT", "D:\\DATA\\OUT.DAT", "SORT(1,1,CHA,A) WORK(D:\\DATA\\)"}, drives), 0);
  // The output is created under the name as written; no work file is left.
  EXPECT_EQ(read_file(dir.file("data/OUT.DAT")), "A\r\nB\r\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"data"}));
  // A letter that is no drive names no file.
  EXPECT_EQ(run_driver({"Q:IN.DAT", dir.file("x"), "SORT(1,1,CHA,A)"}, drives), 214);
}

TEST(EngineNames, UpperCasedNamesFindTheirFiles) {
  TempDir dir;
  write_file(dir.file("sort01.dat"), "2\r\n1\r\n");
  std::string upper_input = dir.path().string() + "/SORT01.DAT";
  EXPECT_EQ(run_driver({upper_input, dir.file("out.dat"), "SORT(1,1,CHA,A)"}, ""), 0);
  EXPECT_EQ(read_file(dir.file("out.dat")), "1\r\n2\r\n");
}

TEST(EngineNames, AnOutputThatNamesAnInputAnotherWayIsRefused) {
  // A copy job into its own input would cut the input it is still reading.
  TempDir dir;
  write_file(dir.file("in.txt"), "B\r\nA\r\n");
  std::string drives = "D=" + dir.path().string();
  EXPECT_EQ(run_driver({dir.file("in.txt"), dir.path().string() + "/IN.TXT", ""}, ""), 211);
  EXPECT_EQ(run_driver({"D:\\IN.TXT", dir.file("in.txt"), "APPE"}, drives), 211);
  EXPECT_EQ(run_driver({dir.file("in.txt"), "D:in.txt", "SORT(1,1,CHA,A) DUPO"}, drives), 211);
  EXPECT_EQ(read_file(dir.file("in.txt")), "B\r\nA\r\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt"}));
}

}  // namespace
