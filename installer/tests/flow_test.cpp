// The installer's flow on the in-memory screen: the three prompts, the /D
// scan of the command tail, the OS/2 default, the order of the screens with
// "R" and without components or tailoring, the completion, the exit code of
// whole runs, and the file closed by the second entry.
#include <functional>

#include "installer_fixture.h"

namespace installer::testing {
namespace {

constexpr uint8_t kHigh = rt::kHighlightAttribute;
constexpr uint8_t kNormal = rt::kNormalAttribute;

class Flow : public InstallerTest {
 protected:
  // Runs the whole installation as the run time enters it; its RETURN-CODE.
  int run_installation(std::string_view script, std::string_view command_tail = "") {
    rt::set_command_line(command_tail);
    keys(script);
    const int rc = programs.call(kProgramId, {});
    expect_all_keys_read();
    return rc;
  }
};

TEST_F(Flow, PromptsTakeTheirAnswersInEitherCaseAndIgnoreOthers) {
  enum Routine { continue_or_reenter, insert_disk, continue_only };
  // Every key of a script is read: an answer that is not taken is asked for
  // again, without a message.
  struct Case {
    Routine routine;
    const char* keys;
    char answer;
  };
  const Case cases[] = {
      {continue_or_reenter, "{Enter}", ' '},
      {continue_or_reenter, "r{Enter}", 'R'},
      {continue_or_reenter, "R{Enter}", 'R'},
      {continue_or_reenter, "y{Enter}x{Enter}{Enter}", ' '},
      {insert_disk, "r{Enter}{Enter}", ' '},  // R is no answer here
      {insert_disk, "{Enter}", ' '},
      {continue_only, "R{Enter}Y{Enter}{Enter}", ' '},
  };
  const std::string texts[] = {
      padded("Press ENTER to CONTINUE, type \"Q\" to QUIT, type \"R\" to re-enter parameters . . .", 80),
      padded("Insert DISK 3 into drive B and press ENTER when ready, type \"Q\" to QUIT . . .", 80),
      padded("Press ENTER to CONTINUE, type \"Q\" to QUIT . . .", 80),
  };
  data().insert_disk_prompt[12] = '3';
  data().insert_disk_prompt[25] = 'B';
  for (const Case& k : cases) {
    screen.device().forget_history();
    keys(k.keys);
    switch (k.routine) {
      case continue_or_reenter:
        program().ask_continue_or_reenter();
        break;
      case insert_disk:
        program().ask_insert_disk();
        break;
      case continue_only:
        program().ask_continue();
        break;
    }
    expect_all_keys_read();
    EXPECT_EQ(data().prompt_answer, k.answer) << k.keys;
    EXPECT_EQ(text_at(22, 1, 80), texts[k.routine]) << k.keys;
    EXPECT_EQ(attribute_at(22, 1), kHigh) << k.keys;
  }
}

TEST_F(Flow, QuitEndsTheRunWithExitCodeZero) {
  // Whatever RETURN-CODE the last routine left.
  for (const char* answer : {"q{Enter}", "Q{Enter}", "x{Enter}q{Enter}"}) {
    EXPECT_EXIT(
        {
          programs.set_return_code(35);
          keys(answer);
          program().ask_insert_disk();
        },
        ::testing::ExitedWithCode(0), "")
        << answer;
  }
}

TEST_F(Flow, SubdirectorySwitchOnlyWithinTheFirstTenCharacters) {
  const std::pair<const char*, char> cases[] = {
      {"/D", 'Y'},         {"/d", 'Y'},        {"/D/X", 'Y'},       {"x /d", 'Y'},
      {"12345678 /D", 'Y'}, {"/DX", 'N'},       {"D", 'N'},          {"", 'N'},
      {"123456789 /D", 'N'}, {"/D-", 'N'},      {"/ D", 'N'},
  };
  for (const auto& [tail, expected] : cases) {
    programs.cancel(kProgramId);
    rt::set_command_line(tail);
    program().scan_subdirectory_switch();
    EXPECT_EQ(parameters().subdirectory_switch, expected) << "'" << tail << "'";
  }
}

TEST_F(Flow, TheOs2OptionDefaultsFromTheOperatingSystem) {
  for (const auto& [setting, expected] : {std::pair{"OS2", 'Y'}, std::pair{"DOS", 'N'}}) {
    common::testing::ScopedEnv os("KORAX_OS", setting);
    programs.cancel(kProgramId);
    program().take_os_default();
    EXPECT_EQ(parameters().components[COMPONENT_COBOL_OS2], expected) << setting;
  }
}

// Upgrade notes, a panel pass with the keys given, and its prompt.
std::string first_screens(std::string_view panel_keys) { return "{Enter}" + std::string(panel_keys) + "{Enter}"; }
constexpr std::string_view kAllDefaults = "{Enter}{Enter}{Enter}{Enter}";  // type, from, drive, directory
constexpr std::string_view kNoComponents = "n{Enter}n{Enter}n{Enter}n{Enter}n{Enter}n{Enter}";

TEST_F(Flow, WithoutComponentsOrTailoringOnlyTheNotesFollow) {
  const std::string script = first_screens(std::string(kAllDefaults) + std::string(kNoComponents) + "n{Enter}") +
                             "{Enter}";  // the completion
  const int rc = run_installation(script);
  EXPECT_EQ(titles_at_keys(), (std::vector<std::string>{"UPGRADE NOTES", "PARAMETER ENTRY", "INSTALLATION NOTES"}));
  // The completion; the ISPF directory that does not exist is no failure:
  // nothing was to be installed into it.
  EXPECT_EQ(text_at(22, 1, 80), padded("DRAVINST COMPLETED.", 80));
  EXPECT_EQ(attribute_at(22, 1), kHigh);
  EXPECT_EQ(text_at(23, 1, 1), " ");
  EXPECT_EQ(rc, 0);
  EXPECT_FALSE(std::filesystem::exists(c + "/KORAX"));
}

TEST_F(Flow, ReenterAtThePreviewKeepsTheKeyedValues) {
  std::filesystem::create_directories(c + "/KORAX/ISPF");
  // First pass: an update, the default components, no tailoring; "r" at the
  // preview; second pass: the type shows U, the components are turned off.
  std::string script = "{Enter}u{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}n{Enter}{Enter}";
  script += "r{Enter}";
  script += std::string(kAllDefaults) + std::string(kNoComponents) + "{Enter}{Enter}{Enter}";
  const int rc = run_installation(script);
  EXPECT_EQ(titles_at_keys(), (std::vector<std::string>{"UPGRADE NOTES", "PARAMETER ENTRY",
                                                        "SOFTWARE INSTALLATION PREVIEW", "PARAMETER ENTRY",
                                                        "INSTALLATION NOTES"}));
  // The type field of the second pass starts from the U keyed before.
  const auto& images = screen.device().images_at_keys();
  std::size_t second_pass = 0;
  while (second_pass < images.size() && images[second_pass].row_text(1).substr(0, 8) != "SOFTWARE") ++second_pass;
  while (second_pass < images.size() && images[second_pass].row_text(1).substr(0, 8) == "SOFTWARE") ++second_pass;
  ASSERT_LT(second_pass, images.size());
  EXPECT_EQ(images[second_pass].row_text(1).substr(0, 15), "PARAMETER ENTRY");
  EXPECT_EQ(images[second_pass].row_text(3).substr(37, 1), "U");
  EXPECT_EQ(images[second_pass].row_text(14).substr(37, 1), " ");  // not painted yet
  EXPECT_EQ(parameters().install_type, 'U');
  EXPECT_EQ(parameters().tailor_startup_files, 'N');
  // Completed in the ISPF directory, which exists.
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(rt::drive_table().current_directory('C'), "KORAX\\ISPF");
}

TEST_F(Flow, WithoutComponentsTheTailoringFollowsThePanel) {
  const std::string script = first_screens(std::string(kAllDefaults) + std::string(kNoComponents) + "{Enter}{Enter}") +
                             "{Enter}{Enter}{Enter}";  // the two tailoring lists, the completion
  const int rc = run_installation(script);
  EXPECT_EQ(titles_at_keys(),
            (std::vector<std::string>{"UPGRADE NOTES", "PARAMETER ENTRY", "STARTUP FILE TAILORING PREVIEW",
                                      "STARTUP FILE TAILORING RESULTS", "INSTALLATION NOTES"}));
  EXPECT_EQ(rc, 0);  // the tailoring made the ISPF directory
  EXPECT_TRUE(std::filesystem::exists(c + "/KORAX/ISPF/KORAX.BAT"));
  EXPECT_FALSE(std::filesystem::exists(c + "/KORAX/ISPF/PKUNZIP.EXE"));
}

// The exit code of a completed run: 4 when a row of a results list shows a
// failure, else 0; a bypassed or protected row is no failure.
TEST_F(Flow, AFailedRowOfAResultsListMakesTheExitCodeFour) {
  struct Case {
    char archive, startup_file;
    int exit_code;
  };
  const Case cases[] = {
      {ARCHIVE_INSTALLED, STARTUP_CREATED, 0},   {ARCHIVE_BYPASSED, STARTUP_UPDATED, 0},
      {ARCHIVE_PROTECTED, STARTUP_PROTECTED, 0}, {ARCHIVE_FAILED, STARTUP_CREATED, 4},
      {ARCHIVE_RUN_ERROR, STARTUP_CREATED, 4},   {ARCHIVE_DIR_ERROR, STARTUP_CREATED, 4},
      {ARCHIVE_INSTALLED, STARTUP_FILE_ERROR, 4}, {ARCHIVE_INSTALLED, STARTUP_DIR_ERROR, 4},
  };
  for (const Case& k : cases) {
    for (ArchiveEntry& a : data().archives.entries) a.status = ARCHIVE_INSTALLED;
    for (StartupFileEntry& e : data().startup_files.entries) e.status = STARTUP_CREATED;
    data().archives.entries[8].status = k.archive;
    data().startup_files.entries[13].status = k.startup_file;
    EXPECT_EQ(program().completion_exit_code(), k.exit_code) << k.archive << k.startup_file;
  }
}

// Whole runs taking every default, from a disk whose PKUNZIP unpacks an
// archive that holds "sound" (it leaves the marker) and no other.
class WholeRun : public Flow {
 protected:
  WholeRun() {
    write_file(disk + "/VERSION", "V0301007 \r\n");
    write_program(disk + "/PKUNZIP.EXE", "grep -q sound \"$2\" && : > \"$3/V0301007\"; exit 0");
  }
  std::string archive_rows() {
    std::string s;
    for (const ArchiveEntry& a : data().archives.entries) s.push_back(a.status);
    return s;
  }
  std::string startup_file_rows() {
    std::string s;
    for (const StartupFileEntry& e : data().startup_files.entries) s.push_back(e.status);
    return s;
  }
};

TEST_F(WholeRun, TheExitCodeSaysWhetherEverythingWasInstalled) {
  struct Case {
    const char* what;
    std::string_view type;
    std::function<void()> fault;  // after the fresh tree is made
    std::string archives, startup_files;
    int exit_code;
  };
  const Case cases[] = {
      {"everything installed", "", [] {}, "IIIIIIIIIIIIINNI", "CCCCCCCCCCCCCC", 0},
      {"an archive that does not unpack", "", [&] { write_file(disk + "/TELMORA.ZIP", "damaged"); },
       "IIIIIIIIFIIIINNI", "CCCCCCCCCCCCCC", 4},
      {"a directory that cannot be made", "", [&] { write_file(c + "/KORAX/CATALOG", "in the way"); },
       "IIIIIIDIIIIIINNI", "CCCCCCCCCCCCCC", 4},
      {"a start-up file that cannot be written", "",
       [&] { std::filesystem::create_directories(c + "/KORAX/ISPF/KORAXSET.CMD"); }, "IIIIIIIIIIIIINNI",
       "CCCCCCCCCCCCEC", 4},
      {"an update that protects the user's files", "u",
       [&] {
         write_file(c + "/KORAX/ISPFPROF/ISPFPROF.DAT", "mine");
         write_file(c + "/KORAX/ISPF/KORAX.BAT", "mine");
       },
       "IPIIIIIIIIIIINNI", "CCCCPCCCCCCCCC", 0},
  };
  // Each run over a fresh C:\KORAX: the upgrade notes, the panel (the type
  // as given, ENTER on the other eleven fields) and its prompt, the archive
  // preview and results, the two tailoring lists, the completion.
  for (const Case& k : cases) {
    programs.cancel(kProgramId);
    use_drives("A=" + disk + ";C=" + c);
    std::filesystem::remove_all(c + "/KORAX");
    std::filesystem::create_directories(c + "/KORAX");
    for (const ArchiveRow& row : kArchiveRows) write_file(disk + "/" + std::string(row.file_name), "sound");
    k.fault();
    std::string script = "{Enter}" + std::string(k.type);
    for (int i = 0; i < 12 + 6; ++i) script += "{Enter}";
    EXPECT_EQ(run_installation(script), k.exit_code) << k.what;
    EXPECT_EQ(archive_rows(), k.archives) << k.what;
    EXPECT_EQ(startup_file_rows(), k.startup_files) << k.what;
  }
}

TEST_F(Flow, NotesScreens) {
  program().set_title("UPGRADE NOTES");
  program().show_upgrade_notes();
  EXPECT_EQ(text_at(1, 1, 80), padded("UPGRADE NOTES", 61) + "KORAX INSTALLATION ");
  EXPECT_EQ(attribute_at(1, 1), kHigh);
  EXPECT_EQ(text_at(4, 1, 80),
            "KORAX 3.1.08 includes Micro Focus COBOL 3.1.56, and is a complete replacement   ");
  EXPECT_EQ(text_at(19, 1, 71), "customized Panel, Message, SAMPJCL members, and your USERCOB.DIR file. ");
  EXPECT_EQ(attribute_at(4, 1), kNormal);

  program().set_title("INSTALLATION NOTES");
  program().show_installation_notes();
  EXPECT_EQ(text_at(1, 1, 30), padded("INSTALLATION NOTES", 30));
  EXPECT_EQ(text_at(8, 1, 24), "All users should note th");
  EXPECT_EQ(text_at(16, 1, 9), "OS2 users");
  EXPECT_EQ(text_at(19, 1, 80),
            "prior to Workbench 3.1 did not always require LIBPATH to be set in this manner. ");
}

TEST_F(Flow, TheSecondEntryClosesAnOpenFile) {
  put_padded(data().file_name, dir.file("open.txt"));
  ASSERT_EQ(program().file_operation(rt::FILE_OPEN_OUTPUT), "00");
  program().second_entry();
  put_padded(data().file_record, "LATE");
  EXPECT_EQ(program().file_operation(rt::FILE_WRITE), "48");  // no longer open
  program().second_entry();  // nothing open: nothing happens
}

}  // namespace
}  // namespace installer::testing
