#include "command_processor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scratch_dir.h"
#include "screen_memory.h"
#include "small_disk.h"

namespace {

using common::testing::read_file;
using common::testing::ScopedEnv;
using rt::testing::ScratchDir;
using common::testing::write_file;

// A row of the screen: the text and blanks to 80 columns.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

void write_program(const std::string& name, const std::string& body) {
  write_file(name, "#!/bin/sh\n" + body + "\n");
  // The system runs a script through its #! line only when an execute bit is set.
  chmod(name.c_str(), 0755);
}

// Drives A: (the install disk) and C:, a program directory on PATH, and a
// program that writes its arguments one per line.
struct Commands : ::testing::Test {
  // Members are initialised in declaration order: dir must come before the paths built from it,
  // and bin before path.
  ScratchDir dir;
  std::string a = dir.file("disk1");
  std::string c = dir.file("korax");
  std::string bin = dir.file("bin");
  // PATH holds nothing but bin, so a name such as NOSUCHPROGRAM cannot match a program of the
  // host. The scripts get by with shell builtins such as echo.
  ScopedEnv path{"PATH", bin};

  Commands() {
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(c + "/KORAX/ISPF");
    std::filesystem::create_directories(bin);
    // The brackets show where each argument begins and ends, so a wrongly split or joined one is
    // visible.
    write_program(bin + "/ARGS.EXE", "for a in \"$@\"; do echo \"[$a]\"; done");
    // D: is left out of the table; RedirectionAndOddLines uses it as the drive that does not
    // exist.
    rt::reset_drive_table("A=" + a + ";C=" + c, dir.path().string());
  }
  std::string log() { return read_file(c + "/KORAX/ISPF/DRAVINST.LOG"); }
};

TEST_F(Commands, XcopyCopiesOneFileIntoADirectoryAndLogs) {
  write_file(a + "/PKUNZIP.EXE", std::string(100000, 'z'));
  // Set on the source so that the permission check below can tell whether the copy kept it.
  chmod((a + "/PKUNZIP.EXE").c_str(), 0755);
  // The 40 blanks at the end must not become part of the log's name, which log() reads without
  // them.
  rt::rt_display_command_line(
      "XCOPY A:PKUNZIP.EXE C:\\KORAX\\ISPF /V >> C:\\KORAX\\ISPF\\DRAVINST.LOG" + std::string(40, ' '));
  // The result starts at 9, so a 0 afterwards must have been written by the call.
  uint8_t result = 9, function = rt::CommandRunFunction, parameter = 0;
  rt::rt_x91(rt::item(result), rt::item(function), rt::item(parameter));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file(c + "/KORAX/ISPF/PKUNZIP.EXE"), std::string(100000, 'z'));
  EXPECT_NE(std::filesystem::status(c + "/KORAX/ISPF/PKUNZIP.EXE").permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
  EXPECT_EQ(log(), "A:PKUNZIP.EXE\r\n1 File(s) copied\r\n");
}

TEST_F(Commands, XcopyFailuresAreLoggedAndTheProcessorStillRan) {
  write_file(a + "/FILE", "x");
  struct Case {
    const char* line;
    const char* logged;
  };
  // Each line redirects with a single >, so the log holds the text of its own case alone.
  const Case cases[] = {
      {"XCOPY A:MISSING C:\\KORAX\\ISPF > C:\\KORAX\\ISPF\\DRAVINST.LOG",
       "File not found - A:MISSING\r\n0 File(s) copied\r\n"},
      {"xcopy A:FILE C:\\NOSUCH > C:\\KORAX\\ISPF\\DRAVINST.LOG",
       "Invalid path - C:\\NOSUCH\r\n0 File(s) copied\r\n"},
      {"XCOPY A:FILE > C:\\KORAX\\ISPF\\DRAVINST.LOG", "Invalid number of parameters\r\n"},
      {"XCOPY A:FILE C:\\KORAX /S > C:\\KORAX\\ISPF\\DRAVINST.LOG", "Invalid switch - /S\r\n"},
      {"NOSUCHPROGRAM A B > C:\\KORAX\\ISPF\\DRAVINST.LOG", "Bad command or file name\r\n"},
      // A copy into the source's own directory would empty the source.
      {"XCOPY A:FILE A:\\ /V > C:\\KORAX\\ISPF\\DRAVINST.LOG",
       "File cannot be copied onto itself\r\n0 File(s) copied\r\n"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(rt::run_command_line(k.line), 0) << k.line;
    EXPECT_EQ(log(), k.logged) << k.line;
  }
  // C:\KORAX exists, so the /S case would have left a FILE there had the switch merely been
  // ignored.
  EXPECT_FALSE(std::filesystem::exists(c + "/KORAX/FILE"));
  EXPECT_EQ(read_file(a + "/FILE"), "x");
}

TEST_F(Commands, XcopyLeavesNoCopyCutShortByAFullDisk) {
  // The installer judges the copy by the file being there: a copy cut short
  // must not be left for it to find and run.
  write_file(a + "/PKUNZIP.EXE", std::string(600000, 'z'));
  common::testing::SmallDisk disk(256 * 1024);
  std::filesystem::create_directories(disk.file("ISPF"));
  rt::reset_drive_table("A=" + a + ";C=" + disk.path().string(), dir.path().string());
  for (const char* line : {"XCOPY A:PKUNZIP.EXE C:\\ISPF /V >> C:\\ISPF\\DRAVINST.LOG",
                           "XCOPY A:PKUNZIP.EXE C:\\ISPF > C:\\ISPF\\DRAVINST.LOG"}) {
    EXPECT_EQ(rt::run_command_line(line), 0) << line;
    EXPECT_FALSE(std::filesystem::exists(disk.file("ISPF/PKUNZIP.EXE"))) << line;
    EXPECT_EQ(read_file(disk.file("ISPF/DRAVINST.LOG")), "A:PKUNZIP.EXE\r\n0 File(s) copied\r\n") << line;
  }
}

TEST_F(Commands, ProgramsAreFoundAsDosFindsThemAndGetMappedArguments) {
  // Typed as data.txt in the second case, the argument takes on the upper case of this existing
  // file.
  write_file(c + "/KORAX/ISPF/DATA.TXT", "");
  struct Case {
    const char* line;
    std::string output;
  };
  // Quotes do not group words: "q r" arrives as two arguments, each keeping its one quote mark.
  const Case cases[] = {
      // PATH, with .EXE added and the name's case matched
      {"args one two", "[one]\n[two]\n"},
      // arguments with a drive letter or a backslash are host paths
      {"ARGS C:\\KORAX\\ISPF\\data.txt ..\\X A:Y", "[" + c + "/KORAX/ISPF/DATA.TXT]\n[" + c + "/X]\n[" + a + "/Y]\n"},
      // switches and host paths stay as they are
      {"ARGS -O /V /tmp/x", "[-O]\n[/V]\n[/tmp/x]\n"},
      // nothing in the line is a shell's: no expansion, no second command
      {"ARGS $(touch pwned) `touch pwned` ; touch pwned | x & y * \"q r\"",
       "[$(touch]\n[pwned)]\n[`touch]\n[pwned`]\n[;]\n[touch]\n[pwned]\n[|]\n[x]\n[&]\n[y]\n[*]\n[\"q]\n[r\"]\n"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(rt::run_command_line(std::string(k.line) + " > C:\\OUT.TXT"), 0) << k.line;
    EXPECT_EQ(read_file(c + "/OUT.TXT"), k.output) << k.line;
  }
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(c + "/pwned"));
}

TEST_F(Commands, SearchOrderAndExtensions) {
  // The current directory comes before PATH; .COM before .EXE before .BAT.
  write_program(bin + "/TOOL.BAT", "echo path-bat");
  EXPECT_EQ(rt::run_command_line("tool >out"), 0);
  EXPECT_EQ(read_file("out"), "path-bat\n");
  write_program(dir.file("TOOL.EXE"), "echo here-exe");
  EXPECT_EQ(rt::run_command_line("TOOL>out"), 0);
  EXPECT_EQ(read_file("out"), "here-exe\n");
  write_program(dir.file("TOOL.COM"), "echo here-com");
  EXPECT_EQ(rt::run_command_line("TOOL > out"), 0);
  EXPECT_EQ(read_file("out"), "here-com\n");
  EXPECT_EQ(rt::run_command_line("TOOL.EXE > out"), 0);
  EXPECT_EQ(read_file("out"), "here-exe\n");

  // A program named with its directory is looked for only there.
  write_program(c + "/KORAX/ISPF/PKUNZIP.EXE", "echo unzip \"$@\" >&2; echo done");
  EXPECT_EQ(rt::run_command_line("C:\\KORAX\\ISPF\\PKUNZIP -O A:ISPF.ZIP C:\\KORAX\\ISPF >> C:\\LOG"), 0);
  EXPECT_EQ(rt::run_command_line("C:\\KORAX\\ISPF\\PKUNZIP -O A:ISPF.ZIP C:\\KORAX\\ISPF >> C:\\LOG"), 0);
  const std::string unzip = "unzip -O " + a + "/ISPF.ZIP " + c + "/KORAX/ISPF\n";  // its standard error
  EXPECT_EQ(read_file(c + "/LOG"), unzip + "done\n" + unzip + "done\n");
  EXPECT_EQ(rt::run_command_line("C:\\KORAX\\ARGS > C:\\LOG"), 0);
  EXPECT_EQ(read_file(c + "/LOG"), "Bad command or file name\r\n");

  // A file that is no program does not count.
  write_file(dir.file("PLAIN.EXE"), "data");
  EXPECT_EQ(rt::run_command_line("PLAIN > out"), 0);
  EXPECT_EQ(read_file("out"), "Bad command or file name\r\n");
}

TEST_F(Commands, RedirectionAndOddLines) {
  EXPECT_EQ(rt::run_command_line("args 1 > out"), 0);
  EXPECT_EQ(rt::run_command_line("args 2 >> out"), 0);
  EXPECT_EQ(read_file("out"), "[1]\n[2]\n");
  EXPECT_EQ(rt::run_command_line("args 3 > out"), 0);
  EXPECT_EQ(read_file("out"), "[3]\n");
  EXPECT_EQ(rt::run_command_line("    "), 0);
  EXPECT_EQ(rt::run_command_line("args >"), 0);  // syntax error: nothing runs
  EXPECT_EQ(rt::run_command_line("args 4 > D:\\OUT"), 0);  // no such drive
  // Still the output of args 3, so none of the three odd lines touched this file.
  EXPECT_EQ(read_file("out"), "[3]\n");
}

TEST_F(Commands, AStartedProgramsErrorOutputGoesWhereItsOutputGoes) {
  write_program(bin + "/NOISY.EXE", "echo out; echo err >&2; echo more");
  EXPECT_EQ(rt::run_command_line("NOISY > C:\\LOG"), 0);
  EXPECT_EQ(rt::run_command_line("NOISY >> C:\\LOG"), 0);
  EXPECT_EQ(read_file(c + "/LOG"), "out\nerr\nmore\nout\nerr\nmore\n");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(rt::run_command_line("NOISY"), 0);
  const std::string error_output = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "out\nerr\nmore\n");
  EXPECT_EQ(error_output, "");
}

// Under a full-screen display the processor's messages go into the log when
// its redirection is open and otherwise through the screen at its cursor,
// never to the terminal behind the display's back: a log that cannot be
// created, and a program file that cannot be started.
TEST_F(Commands, UnderAFullScreenDisplayMessagesGoToTheLogOrTheScreen) {
  write_file(a + "/PKUNZIP.EXE", "tool");
  std::filesystem::create_directories(c + "/KORAX/ISPF/DRAVINST.LOG");
  write_file(bin + "/DATA.EXE", "no program, though it may be run");
  chmod((bin + "/DATA.EXE").c_str(), 0755);
  rt::ScreenState shown;
  ::testing::internal::CaptureStdout();
  {
    rt::MemoryScreenScope screen;
    rt::rt_set_cursor(22, 0);
    EXPECT_EQ(rt::run_command_line("XCOPY A:PKUNZIP.EXE C:\\KORAX\\ISPF /V >> C:\\KORAX\\ISPF\\DRAVINST.LOG"), 0);
    EXPECT_EQ(rt::run_command_line("DATA"), 0);
    EXPECT_EQ(rt::run_command_line("DATA >> C:\\LOG"), 0);
    shown = screen.device().image();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(shown.row_text(23), padded("File creation error - C:\\KORAX\\ISPF\\DRAVINST.LOG"));
  EXPECT_EQ(shown.row_text(24), padded("Bad command or file name"));
  EXPECT_EQ(shown.row_text(25), padded(""));
  EXPECT_EQ(shown.cursor_row, 24);
  EXPECT_EQ(shown.cursor_column, 0);
  EXPECT_EQ(read_file(c + "/LOG"), "Bad command or file name\r\n");
  EXPECT_FALSE(std::filesystem::exists(c + "/KORAX/ISPF/PKUNZIP.EXE"));
}

// The run before the processor takes these signals by this handler: it ends
// the run by the signal only when the processor has no started program left,
// that is when it waited for the program, and with exit code 1 otherwise.
extern "C" void end_by_the_signal_when_no_program_is_left(int sig) {
  if (waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);  // taken when the handler returns
    return;
  }
  std::_Exit(1);
}

TEST_F(Commands, ASignalIsPassedOnToTheStartedProgramWhichIsWaitedFor) {
  // The program sends the signal to the processor, notes the one that
  // reaches it and ends; without it, it ends when the processor has gone
  // (it is then another process's child; the processor is not reaped while
  // the program holds the death test's pipe open).
  write_program(bin + "/SIGNALS.EXE",
                "PATH=/usr/bin:/bin\n"
                "for s in HUP INT TERM; do trap \"echo $s > got; exit 0\" $s; done\n"
                "kill -$1 $PPID\n"
                "while [ \"$(cut -d' ' -f4 /proc/$$/stat)\" = $PPID ]; do sleep 0.05; done");
  for (const auto& [sig, name] : {std::pair{SIGHUP, "HUP"}, std::pair{SIGINT, "INT"}, std::pair{SIGTERM, "TERM"}}) {
    std::filesystem::remove(dir.file("got"));
    EXPECT_EXIT(
        {
          std::signal(sig, end_by_the_signal_when_no_program_is_left);
          rt::run_command_line(std::string("SIGNALS ") + name + " > C:\\LOG");
          std::_Exit(2);  // the signal did not end the run
        },
        ::testing::KilledBySignal(sig), "")
        << name;
    EXPECT_EQ(read_file(dir.file("got")), std::string(name) + "\n");
  }
}

TEST_F(Commands, OtherFunctionsOfX91AreRefused) {
  // A runnable line is stored first, so a call wrongly accepted below would create out.
  rt::rt_display_command_line("args x > out");
  uint8_t result = 0, function = 36, parameter = 0;
  rt::rt_x91(rt::item(result), rt::item(function), rt::item(parameter));
  EXPECT_NE(result, 0);
  function = rt::CommandRunFunction;
  parameter = 5;
  rt::rt_x91(rt::item(result), rt::item(function), rt::item(parameter));
  EXPECT_NE(result, 0);
  EXPECT_FALSE(std::filesystem::exists("out"));
}

}  // namespace
