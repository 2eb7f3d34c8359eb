// The archives: join_text's cut rule, selection and update protection for
// both install types, the preview and results rows, the version test, the
// copy of PKUNZIP and the unpacking of an archive by a command (with shell
// scripts standing in for PKUNZIP), each outcome its status.
#include "installer_fixture.h"

namespace installer::testing {
namespace {

constexpr uint8_t kHigh = rt::kHighlightAttribute;
constexpr uint8_t kNormal = rt::kNormalAttribute;

TEST(JoinText, VariablesEndAtTheirFirstSpaceAndTheTargetCutsTheRest) {
  struct Case {
    std::size_t width;
    std::string first, literal, second;  // variable, literal, variable
    std::string joined;
  };
  const Case cases[] = {
      {20, "C:\\KORAX   ", " >> ", "LOG", "C:\\KORAX >> LOG"},
      {20, "", "\\", "NAME  X", "\\NAME"},           // an empty variable, a space ends the other
      {12, "ABCDEFGHIJ", " >> ", "LOG", "ABCDEFGHIJ >"},  // the literal cut, the rest dropped
      {10, "ABCDEFGHIJ", " >> ", "LOG", "ABCDEFGHIJ"},   // full: nothing after
      {8, "ABCDEFGHIJ", "!", "X", "ABCDEFGH"},           // the variable cut
      {16, "A", "  two  ", "B", "A  two  B"},            // literal spaces are kept
  };
  for (const Case& k : cases) {
    std::vector<char> target(k.width, '#');
    const Area<10> first = padded<10>(k.first);
    const Area<8> second = padded<8>(k.second);
    join_text(target, {TextPart::variable(first), TextPart::literal(k.literal), TextPart::variable(second)});
    EXPECT_EQ(std::string(target.begin(), target.end()), padded_text(k.joined, k.width)) << k.joined;
  }
}

class Archives : public InstallerTest {
 protected:
  Archives() {
    parameters().from_drive = 'A';
    program().probe_directories();
  }
  std::string statuses() {
    std::string s;
    for (const ArchiveEntry& a : data().archives.entries) s.push_back(a.status);
    return s;
  }
  void set_components(std::string_view yes_no) { std::copy_n(yes_no.begin(), kComponentCount, parameters().components.begin()); }
  std::string log() { return read_file(c + "/KORAX/ISPF/DRAVINST.LOG"); }
  std::string command() {
    std::string text = str(data().command_text);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // PKUNZIP as a shell script in the ISPF directory: $2 the archive, $3 the target.
  void put_unzip_tool(const std::string& body) {
    std::filesystem::create_directories(c + "/KORAX/ISPF");
    write_program(c + "/KORAX/ISPF/PKUNZIP.EXE", body);
    program().probe_directories();
  }
  ArchiveEntry& archive(int i) { return data().archives.entries[static_cast<std::size_t>(i - 1)]; }
};

TEST_F(Archives, SelectionFollowsTheComponentOptions) {
  struct Case {
    std::string options, statuses;
  };
  const Case cases[] = {
      {"YYYYYY", "                "},
      {"YYYNNY", "             NN "},
      {"NNNYNN", "NNNNNNNNNNNNN NN"},  // only COBOS2.ZIP, from disk 3
      {"NYNNNN", "NNNNNNNNNN NNNNN"},
      {"NNYNYN", "NNNNNNNNNNN  N N"},
      {"NNNNNN", "NNNNNNNNNNNNNNNN"},
  };
  for (const Case& k : cases) {
    set_components(k.options);
    program().select_archives();
    EXPECT_EQ(statuses(), k.statuses) << k.options;
  }
  parameters().from_drive = 'B';
  program().select_archives();
  EXPECT_EQ(str(archive(14).archive_path), padded("B:COBOS2.ZIP", 15));
  EXPECT_EQ(archive(14).disk_number, '3');
  EXPECT_EQ(data().insert_disk_prompt[25], 'B');
}

TEST_F(Archives, AnUpdateProtectsTheArchivesOverUserData) {
  for (const char* file : {"ISPFPROF/ISPFPROF.DAT", "ISPTLIB/ISPCMDS.DAT", "CATALOG/ISPCATLG.DAT",
                           "VENTACBL/MFAPPLS.DAT"})
    write_file(c + "/KORAX/" + file, "user data");
  program().probe_directories();
  struct Case {
    char type;
    std::string options, statuses;
  };
  const Case cases[] = {
      {'U', "YYYYYY", " P   PP   P     "},
      {'I', "YYYYYY", "                "},
      {'U', "NYNNNN", "NNNNNNNNNNPNNNNN"},
      {'U', "NNYNNN", "NNNNNNNNNNN  NNN"},  // only the four named archives are protected
  };
  for (const Case& k : cases) {
    parameters().install_type = k.type;
    set_components(k.options);
    program().select_archives();
    EXPECT_EQ(statuses(), k.statuses) << k.type << k.options;
  }
  // The preview of the protected update.
  parameters().install_type = 'U';
  set_components("YYYYYY");
  program().select_archives();
  program().show_archive_list();
  EXPECT_EQ(text_at(4, 1, 80), "Bypass  A:ISPFPROF.ZIP  to  " + padded("C:\\KORAX\\ISPFPROF", 33) +
                                   "UPDATE PROTECTED <=");
  EXPECT_EQ(attribute_at(4, 62), kHigh);
}

TEST_F(Archives, ListRowsShowEachStatus) {
  std::filesystem::create_directories(c + "/KORAX/ISPF");
  program().probe_directories();  // ISPF exists, the others do not
  struct Case {
    int entry;
    char type, status;
    std::string column1, column62;
    uint8_t attribute;
  };
  const Case cases[] = {
      {1, 'I', ' ', "Install ", "will update <------", kNormal},
      {2, 'I', ' ', "Install ", "selected           ", kNormal},
      {1, 'U', ' ', "Install ", "selected           ", kNormal},
      {2, 'U', ' ', "Install ", "will install <-----", kNormal},
      {3, 'I', 'I', "Install ", "installed          ", kNormal},
      {4, 'I', 'D', "Install ", "DIRECTORY ERROR <==", kHigh},
      {5, 'I', 'E', "Install ", "INSTALL ERROR <====", kHigh},
      {6, 'I', 'F', "Install ", "INSTALL FAILED <===", kHigh},
      {7, 'I', 'N', "Bypass  ", "                   ", kNormal},
      {8, 'I', 'P', "Bypass  ", "UPDATE PROTECTED <=", kHigh},
  };
  for (const Case& k : cases) {
    parameters().install_type = k.type;
    archive(k.entry).status = k.status;
    program().show_archive_list();
    const int row = 2 + k.entry;
    EXPECT_EQ(text_at(row, 1, 8), k.column1) << k.entry << k.status;
    EXPECT_EQ(text_at(row, 62, 19), k.column62) << k.entry << k.status;
    EXPECT_EQ(attribute_at(row, 62), k.attribute) << k.entry << k.status;
  }
  EXPECT_EQ(text_at(18, 1, 58), padded("Install A:COBREF.ZIP    to  C:\\KORAX\\VENTACBL", 58));
}

TEST_F(Archives, VersionIdentifiers) {
  struct Case {
    std::string id;
    bool accepted;
  };
  const Case cases[] = {
      {"V0301007 ", true},  {"V0301008X", true},  {"V0301999Z", true},  {"V0301007A", true},
      {"V0301006 ", false}, {"V0401007 ", false}, {"V0302000 ", false}, {"V0300999 ", false},
      {"v0301007 ", false}, {"W0301007 ", false}, {"V03      ", false}, {"v???????" "-", false},
  };
  for (const Case& k : cases) {
    put_padded(data().install_version_id, k.id);
    EXPECT_EQ(program().version_accepted(), k.accepted) << k.id;
  }
}

TEST_F(Archives, TheVersionFileIsReadFromTheInstallDisk) {
  for (const char* first_record : {"V0301007 \r\n", "V0301008X and more\r\n", "V0301007\n"}) {
    programs.cancel(kProgramId);
    write_file(disk + "/VERSION", first_record);
    program().check_install_version();  // returns: accepted
    EXPECT_EQ(text_at(5, 1, 22), "Verify A:VERSION      ") << first_record;
    EXPECT_EQ(text_at(5, 62, 19), "verifying . . . . .") << first_record;
  }
  EXPECT_EQ(str(data().install_version_id), "V0301007 ");
  // Refused, the run is aborted.
  for (const char* first_record : {"V0301006 \r\n", "V0401007 \r\n", "V0302000 \r\n", "", "V03\r\n"}) {
    programs.cancel(kProgramId);
    write_file(disk + "/VERSION", first_record);
    EXPECT_EXIT(program().check_install_version(), ::testing::ExitedWithCode(8), "") << first_record;
  }
  // No VERSION file: the disk is asked for until Q.
  std::filesystem::remove(disk + "/VERSION");
  keys("{Enter}q{Enter}");
  EXPECT_EXIT(program().check_install_version(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Archives, TheUnpackToolIsCopiedIntoTheIspfDirectory) {
  write_program(disk + "/PKUNZIP.EXE", "exit 0");
  program().copy_unzip_tool();
  EXPECT_EQ(command(), "XCOPY A:PKUNZIP.EXE C:\\KORAX\\ISPF /V >> C:\\KORAX\\ISPF\\DRAVINST.LOG");
  EXPECT_EQ(read_file(c + "/KORAX/ISPF/PKUNZIP.EXE"), read_file(disk + "/PKUNZIP.EXE"));
  EXPECT_EQ(log(), "A:PKUNZIP.EXE\r\n1 File(s) copied\r\n");
  EXPECT_EQ(data().directories.entry(kIspfDirectory).status, 'C');
  EXPECT_EQ(text_at(5, 1, 58), padded("Install A:PKUNZIP.EXE   to  C:\\KORAX\\ISPF", 58));
  EXPECT_EQ(text_at(5, 62, 19), "installing  . . . .");
  // An older copy is replaced.
  write_program(disk + "/PKUNZIP.EXE", "exit 1");
  program().copy_unzip_tool();
  EXPECT_EQ(read_file(c + "/KORAX/ISPF/PKUNZIP.EXE"), read_file(disk + "/PKUNZIP.EXE"));
}

TEST_F(Archives, TheUnpackToolsFailuresAreFatal) {
  // The copy did not arrive: the run is aborted, whatever RETURN-CODE the
  // existence check left.
  std::filesystem::create_directories(disk + "/PKUNZIP.EXE");
  EXPECT_EXIT(program().copy_unzip_tool(), ::testing::ExitedWithCode(8), "");
  // The ISPF directory cannot be made: aborted too.
  std::filesystem::remove_all(c + "/KORAX");  // made by the run that ended
  std::filesystem::remove(disk + "/PKUNZIP.EXE");
  write_program(disk + "/PKUNZIP.EXE", "exit 0");
  write_file(c + "/KORAX", "a file in the way");
  EXPECT_EXIT(program().copy_unzip_tool(), ::testing::ExitedWithCode(8), "");
}

TEST_F(Archives, UnpackingIsJudgedByTheMarkerFile) {
  put_unzip_tool("echo \"$@\"; [ -f \"$2\" ] && : > \"$3/V0301007\"; exit 0");
  put_padded(data().install_version_id, "V0301007 ");
  program().select_archives();
  write_file(disk + "/ISPFPROF.ZIP", "any");
  program().install_archive(2);
  EXPECT_EQ(archive(2).status, 'I');
  EXPECT_EQ(command(), "C:\\KORAX\\ISPF\\PKUNZIP -O A:ISPFPROF.ZIP C:\\KORAX\\ISPFPROF >> C:\\KORAX\\ISPF\\DRAVINST.LOG");
  EXPECT_EQ(data().directories.entry(2).status, 'C');
  EXPECT_TRUE(std::filesystem::exists(c + "/KORAX/ISPFPROF/V0301007"));
  EXPECT_EQ(log(), "-O " + disk + "/ISPFPROF.ZIP " + c + "/KORAX/ISPFPROF\n");

  // A marker left by an earlier run does not count: it is deleted first.
  put_unzip_tool("exit 0");
  write_file(c + "/KORAX/VENTACBL/V0301007", "old");
  program().probe_directories();
  write_file(disk + "/COBCFG.ZIP", "any");
  program().install_archive(11);
  EXPECT_EQ(archive(11).status, 'F');
  EXPECT_FALSE(std::filesystem::exists(c + "/KORAX/VENTACBL/V0301007"));

  // Bypassed and protected entries are not touched.
  archive(12).status = 'N';
  program().install_archive(12);
  EXPECT_EQ(archive(12).status, 'N');
}

TEST_F(Archives, ADirectoryThatCannotBeMadeFailsItsArchivesOnly) {
  put_unzip_tool(": > \"$3/V0301007\"");
  put_padded(data().install_version_id, "V0301007 ");
  write_file(c + "/KORAX/VENTACBL", "a file in the way");
  for (const char* name : {"COBCFG.ZIP", "COBBASE1.ZIP", "SAMPJCL.ZIP"}) write_file(disk + "/" + name, "any");
  program().select_archives();
  program().install_archive(11);
  EXPECT_EQ(archive(11).status, 'D');
  EXPECT_EQ(data().directories.entry(kVentacblDirectory).status, 'E');
  // The next archive of that directory: no second try, nothing shown.
  screen.device().forget_history();
  program().install_archive(12);
  EXPECT_EQ(archive(12).status, 'D');
  EXPECT_EQ(screen.device().clears(), 0);
  // Another directory goes on.
  program().install_archive(10);
  EXPECT_EQ(archive(10).status, 'I');
}

TEST_F(Archives, AMissingArchiveAsksForItsDisk) {
  put_unzip_tool("exit 0");
  program().select_archives();
  keys("{Enter}q{Enter}");
  EXPECT_EXIT(program().install_archive(16), ::testing::ExitedWithCode(0), "");
}

TEST_F(Archives, TheLongestCommandIsNotCut) {
  // The longest paths: the ISPF path of 25 and a directory path of 29
  // characters give a command of 123 characters, which keeps its log name.
  parameters().target.drive = 'C';
  put_padded(parameters().target.directory, "DDDDDDDD");
  put_padded(parameters().target.subdirectory, "SSSSSSSS");
  std::filesystem::create_directories(c + "/DDDDDDDD/SSSSSSSS/ISPF");
  write_program(c + "/DDDDDDDD/SSSSSSSS/ISPF/PKUNZIP.EXE", ": > \"$3/V0301007\"");
  program().probe_directories();
  program().select_archives();
  put_padded(data().install_version_id, "V0301007 ");
  write_file(disk + "/ISPFPROF.ZIP", "any");
  program().install_archive(2);
  const std::string expected =
      "C:\\DDDDDDDD\\SSSSSSSS\\ISPF\\PKUNZIP -O A:ISPFPROF.ZIP C:\\DDDDDDDD\\SSSSSSSS\\ISPFPROF >> "
      "C:\\DDDDDDDD\\SSSSSSSS\\ISPF\\DRAVINST.LOG";
  EXPECT_EQ(expected.size(), 123u);
  EXPECT_EQ(command(), expected);
  EXPECT_EQ(archive(2).status, 'I');
  EXPECT_TRUE(std::filesystem::exists(c + "/DDDDDDDD/SSSSSSSS/ISPF/DRAVINST.LOG"));
}

}  // namespace
}  // namespace installer::testing
