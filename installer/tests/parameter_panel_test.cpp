// The field steps of the PARAMETER ENTRY panel on the in-memory screen: for
// each step a table of key scripts with the value kept, the column-62 text
// (and its attribute) while the last key was read and once the step is done;
// the target path, its probe warnings, the editor defaults across passes.
#include <functional>

#include "installer_fixture.h"

namespace installer::testing {
namespace {

constexpr uint8_t kNormal = rt::kNormalAttribute;
constexpr uint8_t kHigh = rt::kHighlightAttribute;
const std::string kBlank19(19, ' ');

class ParameterPanel : public InstallerTest {
 protected:
  // Runs a step with the keys; every key must be read.
  void run(std::string_view script, const std::function<void()>& step) {
    screen.device().forget_history();
    keys(script);
    step();
    expect_all_keys_read();
  }
  // The column-62 text of a row as the last key was read, and its attribute.
  std::string status_at_last_key(int row) {
    return screen.device().images_at_keys().back().row_text(row).substr(61, 19);
  }
  uint8_t status_attribute_at_last_key(int row) {
    return screen.device().images_at_keys().back().attribute_at(row, 62);
  }
};

struct StepCase {
  const char* keys;
  std::string value;           // the field's value afterwards
  std::string at_last_key;     // column 62 while the last key was read
  uint8_t attribute_at_last;   // its attribute
  std::string shown;           // the field's area afterwards, at column 38
  std::string status;          // column 62 afterwards
};

TEST_F(ParameterPanel, InstallType) {
  const StepCase cases[] = {
      {"{Enter}", "I", "i=install, u=update", kNormal, "INSTALL", kBlank19},
      {"u{Enter}", "U", "i=install, u=update", kNormal, "UPDATE ", kBlank19},
      {"x{Enter}i{Enter}", "I", "I=INSTALL, U=UPDATE", kHigh, "INSTALL", kBlank19},
      {" {Enter}U{Enter}", "U", "I=INSTALL, U=UPDATE", kHigh, "UPDATE ", kBlank19},
  };
  for (const StepCase& k : cases) {
    parameters().install_type = 'I';
    run(k.keys, [&] { program().enter_install_type(); });
    EXPECT_EQ(std::string(1, parameters().install_type), k.value) << k.keys;
    EXPECT_EQ(status_at_last_key(3), k.at_last_key) << k.keys;
    EXPECT_EQ(status_attribute_at_last_key(3), k.attribute_at_last) << k.keys;
    EXPECT_EQ(text_at(3, 38, 7), k.shown) << k.keys;
    EXPECT_EQ(attribute_at(3, 38), kNormal) << k.keys;
    EXPECT_EQ(text_at(3, 62, 19), k.status) << k.keys;
  }
  EXPECT_EQ(text_at(3, 1, 37), "Type of install....................: ");
}

TEST_F(ParameterPanel, FromDriveIsTestedAndTheStartDriveKept) {
  // Drives A: and C: exist; the installer started on C:.
  const StepCase cases[] = {
      {"{Enter}", "A", "enter drive <------", kNormal, "A", kBlank19},
      {"c{Enter}", "C", "enter drive <------", kNormal, "C", kBlank19},
      // A blank field is set back to A, and still refused once.
      {" {Enter}{Enter}", "A", "CANNOT BE BLANK <==", kHigh, "A", kBlank19},
      {"1{Enter}a{Enter}", "A", "INVALID DRIVE <====", kHigh, "A", kBlank19},
      {"b{Enter}c{Enter}", "C", "INVALID DRIVE <====", kHigh, "C", kBlank19},
      {"?{Enter}A{Enter}", "A", "INVALID DRIVE <====", kHigh, "A", kBlank19},
  };
  for (const StepCase& k : cases) {
    parameters().from_drive = 'A';
    run(k.keys, [&] { program().enter_from_drive(); });
    EXPECT_EQ(std::string(1, parameters().from_drive), k.value) << k.keys;
    EXPECT_EQ(status_at_last_key(4), k.at_last_key) << k.keys;
    EXPECT_EQ(status_attribute_at_last_key(4), k.attribute_at_last) << k.keys;
    EXPECT_EQ(text_at(4, 38, 1), k.shown) << k.keys;
    EXPECT_EQ(text_at(4, 62, 19), k.status) << k.keys;
    EXPECT_EQ(rt::drive_table().current_drive(), 'C') << k.keys;
  }
  EXPECT_EQ(text_at(4, 1, 39), "Install from drive.................: A:");
}

struct TargetCase {
  const char* keys;
  bool subdirectory_switch;
  char install_type;
  std::string path;       // the 30-character path shown at row 5, column 38
  std::string subdirectory;
  std::string at_last_key;
  std::string warning;    // column 62 afterwards
  char status;            // the probe's
};

TEST_F(ParameterPanel, TargetLocation) {
  std::filesystem::create_directories(c + "/KORAX");
  std::filesystem::create_directories(c + "/OLD");
  const std::string none = kBlank19;
  const TargetCase cases[] = {
      // Drive, directory: the default root exists.
      {"{Enter}{Enter}", false, 'I', "C:\\KORAX", "", "optional directory ", "exists <-----------", 'O'},
      {"{Enter}{Enter}", false, 'U', "C:\\KORAX", "", "optional directory ", none, 'O'},
      {"{Enter}NEW{C-End}{Enter}", false, 'U', "C:\\NEW", "", "optional directory ", "will create <------", ' '},
      {"{Enter}NEW{C-End}{Enter}", false, 'I', "C:\\NEW", "", "optional directory ", none, ' '},
      {"{Enter}old{C-End}{Enter}", false, 'I', "C:\\OLD", "", "optional directory ", "exists <-----------", 'O'},
      // A blank directory is valid: the root, and the sub-directory is cleared.
      {"{Enter}{C-End}{Enter}", true, 'I', "C:\\", "", "optional directory ", "exists <-----------", 'O'},
      {"{Enter}\\X{C-End}{Enter}NEW{C-End}{Enter}", false, 'I', "C:\\NEW", "", "INVALID DIR <======", none, ' '},
      {"{Enter} X{C-End}{Enter}NEW{C-End}{Enter}", false, 'I', "C:\\NEW", "", "INVALID DIR <======", none, ' '},
      // No DOS name holds a redirection: it would reach the unpack commands.
      {"{Enter}A>B{C-End}{Enter}NEW{C-End}{Enter}", false, 'I', "C:\\NEW", "", "INVALID DIR <======", none, ' '},
      // Without /D an embedded space stays in the path.
      {"{Enter}MY DIR{C-End}{Enter}", false, 'I', "C:\\MY DIR", "", "optional directory ", none, ' '},
      // With /D: the sub-directory.
      {"{Enter}{Enter}v31{C-End}{Enter}", true, 'I', "C:\\KORAX\\V31", "V31", "optional sub-dir <-", none, ' '},
      {"{Enter}{Enter}\\V31{Enter}V31{C-End}{Enter}", true, 'I', "C:\\KORAX\\V31", "V31", "INVALID SUB-DIR <==",
       none, ' '},
      {"{Enter}{Enter}{Enter}", true, 'U', "C:\\KORAX\\OLDSUB", "OLDSUB", "optional sub-dir <-",
       "will create <------", ' '},
      {"{Enter}{Enter}A|B{C-End}{Enter}{C-End}{Enter}", true, 'I', "C:\\KORAX", "", "INVALID SUB-DIR <==",
       "exists <-----------", 'O'},
      // A drive that is no drive is refused; a path on it is taken as missing.
      {"d{Enter}c{Enter}{Enter}", false, 'I', "C:\\KORAX", "", "optional directory ", "exists <-----------", 'O'},
  };
  for (const TargetCase& k : cases) {
    parameters().target.drive = 'C';
    put_padded(parameters().target.directory, "KORAX");
    put_padded(parameters().target.subdirectory, k.subdirectory_switch ? "OLDSUB" : "");
    parameters().subdirectory_switch = k.subdirectory_switch ? 'Y' : 'N';
    parameters().install_type = k.install_type;
    run(k.keys, [&] { program().enter_target_location(); });
    EXPECT_EQ(str(parameters().target.path), padded(k.path, 30)) << k.keys;
    // The warning at column 62 covers the path's last six columns.
    EXPECT_EQ(text_at(5, 38, 24), padded(k.path, 24)) << k.keys;
    EXPECT_EQ(str(parameters().target.subdirectory), padded(k.subdirectory, 8)) << k.keys;
    EXPECT_EQ(status_at_last_key(5), k.at_last_key) << k.keys;
    if (k.warning != none) {
      EXPECT_EQ(text_at(5, 62, 19), k.warning) << k.keys;
    }
    EXPECT_EQ(parameters().target.status, k.status) << k.keys;
    EXPECT_EQ(rt::drive_table().current_drive(), 'C') << k.keys;
    EXPECT_EQ(rt::drive_table().current_directory('C'), "START") << k.keys;
  }
}

TEST_F(ParameterPanel, ComponentAndTailorOptions) {
  struct Case {
    const char* keys;
    char value;
    std::string at_last_key;
    uint8_t attribute_at_last;
    std::string status;
  };
  const Case component[] = {
      {"{Enter}", 'Y', "required - 3.0 mb  ", kNormal, "selected - 3.0 mb  "},
      {"n{Enter}", 'N', "required - 3.0 mb  ", kNormal, kBlank19},
      {"x{Enter}y{Enter}", 'Y', "Y=INSTALL, N=DON'T ", kHigh, "selected - 3.0 mb  "},
  };
  for (const Case& k : component) {
    parameters().components[COMPONENT_BASE_SYSTEM] = 'Y';
    run(k.keys, [&] { program().enter_component_option(COMPONENT_BASE_SYSTEM); });
    EXPECT_EQ(parameters().components[COMPONENT_BASE_SYSTEM], k.value) << k.keys;
    EXPECT_EQ(status_at_last_key(7), k.at_last_key) << k.keys;
    EXPECT_EQ(status_attribute_at_last_key(7), k.attribute_at_last) << k.keys;
    EXPECT_EQ(text_at(7, 62, 19), k.status) << k.keys;
  }
  // The rows and sizes of the six options.
  const std::string rows[][3] = {
      {"Install KORAX base system?.........: Y", "required - 3.0 mb  ", "selected - 3.0 mb  "},
      {"Install COBOL cfg/mnu/xpr files?...: Y", "required - 0.0 mb  ", "selected - 0.0 mb  "},
      {"Install COBOL base system files?...: Y", "required - 4.5 mb  ", "selected - 4.5 mb  "},
      {"Install COBOL support for OS/2?....: Y", "optional - 0.8 mb  ", "selected - 0.8 mb  "},
      {"Install COBOL support for WINDOWS?.: Y", "optional - 0.7 mb  ", "selected - 0.7 mb  "},
      {"Install COBOL Online Reference?....: Y", "optional - 1.2 mb  ", "selected - 1.2 mb  "},
  };
  for (int i = 0; i < kComponentCount; ++i) {
    parameters().components[static_cast<std::size_t>(i)] = 'Y';
    run("{Enter}", [&] { program().enter_component_option(static_cast<Component>(i)); });
    EXPECT_EQ(screen.device().images_at_keys().back().row_text(7 + i).substr(0, 38), rows[i][0]);
    EXPECT_EQ(status_at_last_key(7 + i), rows[i][1]);
    EXPECT_EQ(text_at(7 + i, 62, 19), rows[i][2]);
  }

  const Case tailor[] = {
      {"{Enter}", 'Y', "recommended        ", kNormal, "selected           "},
      {"n{Enter}", 'N', "recommended        ", kNormal, kBlank19},
      // The one message of 18 characters: the 19th column keeps the hint's space.
      {"q{Enter}N{Enter}", 'N', "Y=TAILOR, N=DON'T  ", kHigh, kBlank19},
  };
  for (const Case& k : tailor) {
    parameters().tailor_startup_files = 'Y';
    run(k.keys, [&] { program().enter_tailor_option(); });
    EXPECT_EQ(parameters().tailor_startup_files, k.value) << k.keys;
    EXPECT_EQ(status_at_last_key(14), k.at_last_key) << k.keys;
    EXPECT_EQ(status_attribute_at_last_key(14), k.attribute_at_last) << k.keys;
    EXPECT_EQ(text_at(14, 62, 19), k.status) << k.keys;
  }
}

TEST_F(ParameterPanel, EditorOption) {
  struct Case {
    const char* keys;
    std::string option;
    std::string at_last_key;
    std::string row17_at_last_key;
  };
  const Case cases[] = {
      {"{Enter}", "KORAX ", "korax or one below ", "    3rd party: spfpc, spf2, tritus"},
      {"spf2{C-End}{Enter}", "SPF2  ", "korax or one below ", "    3rd party: spfpc, spf2, tritus"},
      {"spf{C-End}{Enter}tritus{Enter}", "TRITUS", "KORAX OR ONE BELOW ", "    3RD PARTY: SPFPC, SPF2, TRITUS"},
      {"tspf{C-End}{Enter}spfpc{C-End}{Enter}", "SPFPC ", "KORAX OR ONE BELOW ", "    3RD PARTY: SPFPC, SPF2, TRITUS"},
  };
  for (const Case& k : cases) {
    put_padded(parameters().editor_option, "KORAX");
    put_padded(parameters().previous_editor_option, "KORAX");
    run(k.keys, [&] { program().enter_editor_option(); });
    EXPECT_EQ(str(parameters().editor_option), k.option) << k.keys;
    EXPECT_EQ(str(parameters().previous_editor_option), k.option) << k.keys;
    EXPECT_EQ(status_at_last_key(16), k.at_last_key) << k.keys;
    EXPECT_EQ(screen.device().images_at_keys().back().row_text(17).substr(0, 34), k.row17_at_last_key) << k.keys;
    EXPECT_EQ(text_at(16, 1, 44), "SPF editor option..................: " + k.option + " ") << k.keys;
    EXPECT_EQ(text_at(16, 62, 19), kBlank19) << k.keys;
    EXPECT_EQ(text_at(17, 1, 34), std::string(34, ' ')) << k.keys;
  }
}

TEST_F(ParameterPanel, EditorLocationDefaultsAndKeptValues) {
  std::filesystem::create_directories(c + "/TSPF12");
  InstallParameters& p = parameters();
  auto choose = [&](std::string_view keys) { run(keys, [&] { program().enter_editor_option(); }); };
  auto locate = [&](std::string_view keys) { run(keys, [&] { program().enter_editor_location(); }); };

  // TRITUS after any other option: C, TSPF12, which exists.
  choose("tritus{Enter}");
  EXPECT_EQ(p.editor.drive, 'C');
  EXPECT_EQ(str(p.editor.directory), "TSPF12  ");
  locate("{Enter}{Enter}");
  EXPECT_EQ(str(p.editor.path), padded("C:\\TSPF12", 30));
  EXPECT_EQ(text_at(17, 38, 30), padded("C:\\TSPF12", 30));
  EXPECT_EQ(p.editor.status, 'O');
  // Blanking the directory resets it to the option's name.
  locate("{Enter}{C-End}{Enter}{Enter}");
  EXPECT_EQ(screen.device().images_at_keys().back().row_text(17).substr(61, 19), "CANNOT BE BLANK <==");
  EXPECT_EQ(str(p.editor.directory), "TRITUS  ");
  EXPECT_EQ(text_at(17, 62, 19), "does not exist <---");
  EXPECT_EQ(attribute_at(17, 62), kNormal);
  // A directory that begins with a backslash.
  locate("{Enter}\\X{Enter}SPF{C-End}{Enter}");
  EXPECT_EQ(screen.device().images_at_keys().back().row_text(17).substr(61, 19), "INVALID DIR <======");

  // A location keyed for SPFPC survives choosing SPFPC again; SPF2 resets it.
  choose("spfpc{C-End}{Enter}");
  locate("d{Enter}a{Enter}MYSPF{C-End}{Enter}");
  EXPECT_EQ(str(p.editor.path), padded("A:\\MYSPF", 30));
  choose("{Enter}");
  EXPECT_EQ(str(p.editor.path), padded("A:\\MYSPF", 30));
  choose("spf2{C-End}{Enter}");
  EXPECT_EQ(p.editor.drive, 'C');
  EXPECT_EQ(str(p.editor.directory), "SPF2    ");
  EXPECT_EQ(str(p.editor.path), std::string(30, ' '));
  // KORAX clears the location.
  choose("korax {Enter}");
  EXPECT_EQ(p.editor.drive, ' ');
  EXPECT_EQ(str(p.editor.directory), "        ");

  // With /D the sub-directory is asked for.
  p.subdirectory_switch = 'Y';
  choose("tritus{Enter}");
  locate("{Enter}{Enter}v2{Enter}");
  EXPECT_EQ(str(p.editor.path), padded("C:\\TSPF12\\V2", 30));
  EXPECT_EQ(p.editor.status, ' ');
}

TEST_F(ParameterPanel, BuildLocationPath) {
  struct Case {
    std::string directory, subdirectory, path;
  };
  const Case cases[] = {
      {"", "", "D:\\"},
      {"", "SUB", "D:\\"},  // a sub-directory without a directory is ignored
      {"KORAX", "", "D:\\KORAX"},
      {"MY DIR", "", "D:\\MY DIR"},
      {"KORAX", "V31", "D:\\KORAX\\V31"},
      {"MY DIR", "A B", "D:\\MY\\A"},
      {"DDDDDDDD", "SSSSSSSS", "D:\\DDDDDDDD\\SSSSSSSS"},
  };
  for (const Case& k : cases) {
    DirectoryLocation location;
    location.drive = 'D';
    put_padded(location.directory, k.directory);
    put_padded(location.subdirectory, k.subdirectory);
    put_padded(location.path, "GARBAGE");
    program().build_location_path(location);
    EXPECT_EQ(str(location.path), padded(k.path, 30)) << k.directory << "|" << k.subdirectory;
  }
}

TEST_F(ParameterPanel, AWholePassWithEnterKeepsEveryInitialValue) {
  run("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}",
      [&] { program().enter_parameters(); });
  const InstallParameters& p = parameters();
  EXPECT_EQ(p.install_type, 'I');
  EXPECT_EQ(p.from_drive, 'A');
  EXPECT_EQ(str(p.target.path), padded("C:\\KORAX", 30));
  EXPECT_EQ(str(p.components), "YYYNNY");  // no OS start-up here: the OS/2 option keeps its N
  EXPECT_EQ(p.tailor_startup_files, 'Y');
  EXPECT_EQ(str(p.editor_option), "KORAX ");
  EXPECT_EQ(text_at(1, 1, 80), padded("", 61) + "KORAX INSTALLATION ");

  // With tailoring N the editor rows stay empty and the editor is kept.
  put_padded(parameters().editor_option, "SPFPC");
  put_padded(parameters().previous_editor_option, "SPFPC");
  put_padded(parameters().editor.path, "X:\\KEPT");
  run("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}n{Enter}",
      [&] { program().enter_parameters(); });
  EXPECT_EQ(text_at(16, 1, 80), std::string(80, ' '));
  EXPECT_EQ(text_at(17, 1, 80), std::string(80, ' '));
  EXPECT_EQ(str(p.editor.path), padded("X:\\KEPT", 30));
}

}  // namespace
}  // namespace installer::testing
