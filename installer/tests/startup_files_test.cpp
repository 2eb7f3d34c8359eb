// The start-up procedures: the files written from the template compared with
// expected files (the default root, D:\ENV\TEST with an SPF editor, the
// longest paths), the update protection of the .BAT and .CMD files, the
// preview and results rows, and the files or directory that cannot be written.
#include "installer_fixture.h"

namespace installer::testing {
namespace {

// Runs the installer's start-up file steps against a scratch drive and checks status letters,
// screen rows and the files written. A test sets the target and perhaps the editor, calls prepare
// for the preview and then tailor for the writing; each returns one letter per file.
// show_startup_file_list draws the list from the current statuses, so it is called again after
// tailor when the result rows matter.
constexpr uint8_t kHigh = rt::kHighlightAttribute;
constexpr uint8_t kNormal = rt::kNormalAttribute;

// The order is that of the entry list: position i here, counted from 0, is letter i of a status
// string and entry i + 1 for row_of.
const char* const kAllNames[] = {"KORAX.DOS", "KORAXSET.DOS", "KORAXEND.DOS", "KORAXXMH.DOS", "KORAX.BAT",
                                 "KORAXSET.BAT", "KORAXEND.BAT", "KORAXXMH.BAT", "KORAX.OS2", "KORAXSET.OS2",
                                 "KORAXEND.OS2", "KORAX.CMD", "KORAXSET.CMD", "KORAXEND.CMD"};

class StartupFiles : public InstallerTest {
 protected:
  // Sets only the parts of the location; the path field is left as it was.
  void set_target(char drive, std::string_view directory, std::string_view subdirectory) {
    parameters().target.drive = drive;
    put_padded(parameters().target.directory, directory);
    put_padded(parameters().target.subdirectory, subdirectory);
  }
  // The path is set directly, without the editor's drive and directory.
  void set_editor(std::string_view option, std::string_view path) {
    put_padded(parameters().editor_option, option);
    put_padded(parameters().editor.path, path);
  }
  // The preview's statuses, then the tailoring; the results' statuses.
  std::string prepare() {
    program().probe_directories();
    program().prepare_startup_files();
    return statuses();
  }
  std::string tailor() {
    program().run_tailoring();
    return statuses();
  }
  // One letter per file. In the preview a blank means missing, O existing and P protected by an
  // update; afterwards C means created, U updated, E a file error and D a directory error, while P
  // stays.
  std::string statuses() {
    std::string s;
    for (const StartupFileEntry& e : data().startup_files.entries) s.push_back(e.status);
    return s;
  }
  void expect_as_expected(const std::string& host_dir, const std::string& expected_dir,
                          std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const std::string expected = std::string(INSTALLER_EXPECTED_DIR) + "/" + expected_dir + "/" + name;
      // A missing expected file is reported by its path here, instead of as a difference in
      // content. The ASSERT ends this helper, so the names after it are not compared.
      ASSERT_TRUE(std::filesystem::exists(expected)) << expected;
      EXPECT_EQ(read_file(host_dir + "/" + name), read_file(expected)) << expected_dir << "/" << name;
    }
  }
  // Row of entry i (from 1) in the lists.
  static int row_of(int i) { return 2 + i + (i >= 5) + (i >= 9) + (i >= 12); }
};

TEST_F(StartupFiles, TheDefaultRootReproducesTheBuiltInTexts) {
  set_target('C', "KORAX", "");
  EXPECT_EQ(prepare(), "              ");
  EXPECT_EQ(tailor(), "CCCCCCCCCCCCCC");
  const std::string ispf = c + "/KORAX/ISPF";
  for (const char* name : kAllNames) {
    // One name per call, so that a missing expected file does not keep the others from being
    // compared; the trace names the file.
    SCOPED_TRACE(name);
    expect_as_expected(ispf, "default", {name});
  }
  // The written lines: CR LF, no trailing spaces, no variant mark.
  const std::string set_bat = read_file(ispf + "/KORAXSET.BAT");
  EXPECT_EQ(set_bat.find(" \r\n"), std::string::npos);
  EXPECT_EQ(set_bat.find("???"), std::string::npos);
  EXPECT_NE(set_bat.find("\r\n    SET COBDIR=C:\\KORAX\\VENTACBL\r\n"), std::string::npos);
  // Equal counts catch a line end that has lost its CR or its LF.
  EXPECT_EQ(std::count(set_bat.begin(), set_bat.end(), '\n'), std::count(set_bat.begin(), set_bat.end(), '\r'));
  // The XMH procedure exists for .DOS and .BAT only, which is why the list has 4 + 4 + 3 + 3 = 14
  // names.
  EXPECT_FALSE(std::filesystem::exists(ispf + "/KORAXXMH.OS2"));
  EXPECT_FALSE(std::filesystem::exists(ispf + "/KORAXXMH.CMD"));
}

TEST_F(StartupFiles, AnotherRootAndAThirdPartyEditor) {
  // The fixture sets up A: and C: only, so the drive table is replaced by one that also has D:.
  use_drives("A=" + disk + ";C=" + c + ";D=" + dir.file("d"));
  std::filesystem::create_directories(dir.file("d"));
  set_target('D', "ENV", "TEST");
  set_editor("SPFPC", "D:\\SPFPC");
  // Called for its effect on the entries; the preview is not what this test checks.
  prepare();
  EXPECT_EQ(tailor(), "CCCCCCCCCCCCCC");
  expect_as_expected(dir.file("d") + "/ENV/TEST/ISPF", "d_env_test",
                     {"KORAX.BAT", "KORAXSET.BAT", "KORAXEND.BAT", "KORAXSET.CMD"});
}

TEST_F(StartupFiles, TheLongestPathsFillTheValueFields) {
  // Both names use the full eight characters, giving the 20-character root C:\DDDDDDDD\SSSSSSSS.
  set_target('C', "DDDDDDDD", "SSSSSSSS");
  set_editor("TRITUS", "C:\\TRITUS\\TSPF12");
  prepare();
  EXPECT_EQ(tailor(), "CCCCCCCCCCCCCC");
  expect_as_expected(c + "/DDDDDDDD/SSSSSSSS/ISPF", "longest", {"KORAX.OS2", "KORAXSET.DOS", "KORAXXMH.DOS"});
}

TEST_F(StartupFiles, AnUpdateLeavesTheBatchAndCommandFilesAlone) {
  const std::string ispf = c + "/KORAX/ISPF";
  // One existing file of each extension, so the protected kinds can be told from those an update
  // replaces.
  for (const char* name : {"KORAX.BAT", "KORAX.CMD", "KORAX.DOS", "KORAX.OS2"}) write_file(ispf + "/" + name, "mine\r\n");
  parameters().install_type = 'U';
  set_target('C', "KORAX", "");
  // The letters stand at positions 1, 5, 9 and 12: the .DOS and .OS2 files are merely present, the
  // .BAT and .CMD files protected.
  EXPECT_EQ(prepare(), "O   P   O  P  ");
  program().show_startup_file_list();
  // A row is 7 columns for the action, 54 for the path and 19 for the status, which puts the
  // status at column 62.
  EXPECT_EQ(text_at(row_of(5), 1, 80), "Bypass " + padded("C:\\KORAX\\ISPF\\KORAX.BAT", 54) + "UPDATE PROTECTED <=");
  EXPECT_EQ(attribute_at(row_of(5), 62), kHigh);
  EXPECT_EQ(text_at(row_of(6), 62, 19), "selected           ");  // a missing .BAT is written
  EXPECT_EQ(text_at(row_of(1), 62, 19), "selected           ");
  // The two existing files that may be replaced become U, the protected ones keep P, and the
  // missing ones become C, including the other .BAT and .CMD files.
  EXPECT_EQ(tailor(), "UCCCPCCCUCCPCC");
  program().show_startup_file_list();
  EXPECT_EQ(read_file(ispf + "/KORAX.BAT"), "mine\r\n");
  EXPECT_EQ(read_file(ispf + "/KORAX.CMD"), "mine\r\n");
  EXPECT_NE(read_file(ispf + "/KORAX.DOS"), "mine\r\n");
  EXPECT_NE(read_file(ispf + "/KORAX.OS2"), "mine\r\n");
  EXPECT_EQ(text_at(row_of(1), 62, 19), "tailored           ");
  EXPECT_EQ(text_at(row_of(12), 1, 7), "Bypass ");
  EXPECT_EQ(text_at(row_of(12), 62, 19), "UPDATE PROTECTED <=");
}

TEST_F(StartupFiles, AnInstallReplacesExistingFiles) {
  const std::string ispf = c + "/KORAX/ISPF";
  write_file(ispf + "/KORAXSET.CMD", "old\r\n");
  write_file(ispf + "/KORAXSET.OS2", "old\r\n");
  set_target('C', "KORAX", "");
  // Positions 10 and 13; in an install an existing .CMD file is not protected and gets a plain O.
  EXPECT_EQ(prepare(), "         O  O ");
  program().show_startup_file_list();
  EXPECT_EQ(text_at(row_of(13), 62, 19), "will update <------");
  // The .OS2 file has the same O as the .CMD file, yet its row does not announce the update; after
  // the run it likewise reads "tailored" although its letter is U.
  EXPECT_EQ(text_at(row_of(10), 62, 19), "selected           ");
  EXPECT_EQ(attribute_at(row_of(13), 62), kNormal);
  EXPECT_EQ(tailor(), "CCCCCCCCCUCCUC");
  program().show_startup_file_list();
  EXPECT_EQ(text_at(row_of(13), 62, 19), "updated <----------");
  EXPECT_EQ(text_at(row_of(10), 62, 19), "tailored           ");
}

TEST_F(StartupFiles, TheIspfDirectoryIsMadeWhenMissing) {
  set_target('C', "KORAX", "");
  prepare();
  program().show_startup_file_list();
  EXPECT_EQ(text_at(3, 1, 80), "Tailor " + padded("C:\\KORAX\\ISPF\\KORAX.DOS", 54) + "will create dir <--");
  // The 24 columns compared end after the C of .CMD.
  EXPECT_EQ(text_at(row_of(14), 8, 24), "C:\\KORAX\\ISPF\\KORAXEND.C");
  EXPECT_EQ(tailor(), "CCCCCCCCCCCCCC");
  // C:\KORAX was missing as well, so the run has to make both levels.
  EXPECT_EQ(data().directories.entry(kIspfDirectory).status, 'C');
}

TEST_F(StartupFiles, FilesThatCannotBeWrittenAreReportedAndTheOthersWritten) {
  const std::string ispf = c + "/KORAX/ISPF";
  std::filesystem::create_directories(ispf + "/KORAX.DOS");  // a directory: it cannot be opened
  set_target('C', "KORAX", "");
  // The preview only sees that the name is taken, not that it belongs to a directory; the error
  // comes up when the file is to be written.
  EXPECT_EQ(prepare(), "O             ");
  EXPECT_EQ(tailor(), "ECCCCCCCCCCCCC");
  program().show_startup_file_list();
  EXPECT_EQ(text_at(3, 62, 19), "FILE ERROR <=======");
  EXPECT_EQ(attribute_at(3, 62), kHigh);
  EXPECT_TRUE(std::filesystem::is_directory(ispf + "/KORAX.DOS"));
  EXPECT_TRUE(std::filesystem::exists(ispf + "/KORAXSET.DOS"));
}

TEST_F(StartupFiles, NoIspfDirectoryNoFiles) {
  // A plain file named KORAX keeps the directory from being made, so every entry ends with D; row
  // 19, the last entry, stands for the list.
  write_file(c + "/KORAX", "a file in the way");
  set_target('C', "KORAX", "");
  prepare();
  EXPECT_EQ(tailor(), "DDDDDDDDDDDDDD");
  program().show_startup_file_list();
  EXPECT_EQ(text_at(19, 62, 19), "DIRECTORY ERROR <==");
  EXPECT_EQ(attribute_at(19, 62), kHigh);
}

}  // namespace
}  // namespace installer::testing
