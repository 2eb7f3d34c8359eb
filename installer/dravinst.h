// DRAVINST, the installer of the KORAX environment (program-id DRAVINST, the
// first and only own entry of its program table): it walks a fixed sequence
// of full screens (upgrade notes, parameter panel, archive preview,
// installation and results, start-up file preview, tailoring and results,
// installation notes), installs the distribution archives from the install
// disks by starting PKUNZIP through the command processor, and writes the
// environment's start-up procedures from its built-in template.
//
// The program's data is InstallerData (installer_state.h); its steps are
// members, one file per concern:
//   dravinst.cpp         the entries, start-up, the main sequence, the prompts,
//                        the two notes screens, the screen items and the
//                        run-time calls the other files share
//   parameter_panel.cpp  the PARAMETER ENTRY panel, a step per field
//   directories.cpp      the target directory table: the probes, the saved
//                        location, the creation of a missing directory
//   archives.cpp         archive selection and lists, the version check, the
//                        copy of PKUNZIP and the unpacking, the disk prompts
//   startup_files.cpp    the start-up procedures written from the template
//                        (startup_template.cpp), their lists and results
//
// RETURN-CODE is whatever the last run-time library routine left. The exit
// code is not its last value, which could not tell a script a failed install
// from a complete one (0 after a version failure and after a run whose
// archives failed, 35 after a failed copy), but says how the run ended:
//
//   exit code  the run
//   0          completed, every row of the results lists installed, written
//              or bypassed; also after "Q"
//   4          completed, but a row shows a failure: an archive INSTALL
//              FAILED, INSTALL ERROR or DIRECTORY ERROR, a start-up file
//              DIRECTORY ERROR or FILE ERROR
//   8          aborted by a fatal error ("DRAVINST ABORTED")
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "installer_state.h"
#include "line_files.h"
#include "program_table.h"
#include "screen.h"
#include "working_storage.h"

namespace installer {

inline constexpr std::string_view kProgramId = "DRAVINST";

// The fixed texts of the prompt line (row 22).
inline constexpr std::string_view kContinueOrReenterPrompt =
    "Press ENTER to CONTINUE, type \"Q\" to QUIT, type \"R\" to re-enter parameters . . .";
inline constexpr std::string_view kInsertDiskPrompt =
    "Insert DISK ? into drive ? and press ENTER when ready, type \"Q\" to QUIT . . .";
inline constexpr std::string_view kContinuePrompt = "Press ENTER to CONTINUE, type \"Q\" to QUIT . . .";

// The fatal errors of the installation.
inline constexpr std::string_view kVersionError = "Invalid or unsupported version (fatal)";
inline constexpr std::string_view kDirectoryError = "Directory error (fatal)";
inline constexpr std::string_view kCopyError = "Copy failed (fatal)";

// The exit codes of the table above.
inline constexpr int kExitNoFailure = 0;
inline constexpr int kExitFailedRows = 4;
inline constexpr int kExitAborted = 8;

// Column 62 of a row holds its status, 19 characters wide.
inline constexpr int kStatusColumn = 62;
inline constexpr std::size_t kStatusWidth = 19;
inline constexpr std::string_view kNoStatus = "                   ";
static_assert(kNoStatus.size() == kStatusWidth);
inline std::string status_text(std::string_view text) { return padded_text(text, kStatusWidth); }

// A character area as a parameter passed by reference.
inline rt::Item item_of(std::span<char> area) {
  return rt::item(reinterpret_cast<uint8_t*>(area.data()), area.size());
}

class Dravinst : public rt::Module {
 public:
  Dravinst();

  int entry(rt::Params params) override;  // run_installation
  void second_entry() override;           // close_and_exit

  InstallerData& data() { return *d_; }
  InstallParameters& parameters() { return d_->parameters; }

  // ----- flow, screens and prompts -----
  // The whole installation; the result is the exit code.
  int run_installation();
  void attach_file_areas();
  void initialise_installer();
  void read_start_location();
  void scan_subdirectory_switch();
  void take_os_default();
  // The title part of the TitleLine (30 characters).
  void set_title(std::string_view title);
  // Blanks the screen and shows the TitleLine highlighted on row 1.
  void show_title_screen();
  void show_upgrade_notes();
  void show_installation_notes();
  // The final prompt and the change into the ISPF directory.
  void complete_installation();
  // The exit code of a completed run: kExitFailedRows when a row of the
  // results lists shows a failure, else kExitNoFailure.
  int completion_exit_code() const;
  // Each returns with PromptAnswer a space (ENTER) or "R"; "Q" ends the run.
  void ask_continue_or_reenter();
  void ask_insert_disk();
  void ask_continue();
  [[noreturn]] void terminate_installation(std::string_view prompt_text);
  [[noreturn]] void abort_installation(std::string_view error_text);
  bool any_component_selected() const;

  // ----- the parameter panel -----
  void enter_parameters();
  void enter_install_type();
  void enter_from_drive();
  void enter_target_location();
  void enter_component_option(Component component);
  void enter_tailor_option();
  void enter_editor_option();
  void enter_editor_location();
  void build_location_path(DirectoryLocation& location);

  // ----- the directory table -----
  void probe_directories();
  // Whether the path (beginning "X:\") exists: status becomes `found` when
  // it does; the current drive and directories are put back.
  void probe_location(std::span<const char> path, char& status, char found);
  void create_directory(DirectoryLocation& work);
  // create_directory for a directory entry, its new status stored.
  void create_directory_entry(int number);

  // ----- archives, version check and unpacking -----
  void select_archives();
  void show_archive_list();
  void install_archives();
  void check_install_version();
  bool version_accepted() const;
  void copy_unzip_tool();
  void install_archive(int entry);
  // The command text to the command processor; the x"91" result byte.
  void run_command();

  // ----- start-up procedure tailoring -----
  void prepare_startup_files();
  void put_directory_values();
  void show_startup_file_list();
  void run_tailoring();
  void write_startup_file(int entry);
  void apply_dos_variant();
  void apply_os2_variant();

  // ----- screen items and run-time calls -----
  void show(int row, int column, std::string_view text, rt::ScreenTone tone = rt::ScreenTone::normal);
  template <std::size_t N>
  void show(int row, int column, const Area<N>& text, rt::ScreenTone tone = rt::ScreenTone::normal) {
    show(row, column, view(text), tone);
  }
  // Keys the field in place, then upper-cases it with CBL_TOUPPER.
  void key_upper(int row, int column, std::span<char> field);
  int set_drive(char& letter);
  rt::FileStatus file_operation(rt::FileOperationCode op);

 private:
  // The text over the prompt line, the ending below it, and the end of the run.
  [[noreturn]] void end_installation(std::string_view text, std::string_view ending, int exit_code);
  // The prompt routines: the text, whether "R" is an answer.
  void prompt(std::string_view text, bool reenter_accepted);
  // A drive field at column 38: blank is set back to the default and refused.
  void enter_drive(int row, std::string_view label, char& drive, char default_drive);
  // A directory or sub-directory field of 8 characters.
  enum class DirectoryField { target_directory, target_subdirectory, editor_directory, editor_subdirectory };
  void enter_directory(int row, DirectoryField which, Area<8>& value);
  // A Y/N field at column 38 and its status text.
  void enter_yes_no(int row, std::string_view label, std::string_view hint, char& option,
                    std::string_view refused, std::string_view selected);
  void show_archive_row(int entry);
  // The step's screen (given its column-62 status), the check that the file
  // is on the install drive and, while it is not, the prompt for the disk
  // that holds it, after which the step starts again.
  void wait_for_disk_file(Area<15>& file, char disk, const std::function<void(std::string_view)>& show_step);
  // A row of an archive list or installation step: the verb ("Install " or
  // "Bypass  "), the file, " to  ", the directory.
  void show_install_row(int row, std::string_view verb, const Area<15>& file, const Area<30>& directory);
  // The row of a start-up file in the preview, the tailoring and the results.
  int startup_row(int entry) const;
  // The column-62 status of a start-up file.
  void show_startup_status(int row, const StartupFileEntry& entry);
  // The location save area: "X:\" and the current directory of the drive.
  void save_current_directory(Area<57>& save, char drive);

  rt::WorkingStorage<InstallerData, rt::InitialData::spaces> d_;
  rt::FileControlBlock file_;
};

std::unique_ptr<rt::Module> make_dravinst();

// The program table of the installer: DRAVINST, its only own program.
void add_installer_modules(rt::ProgramTable& programs);

}  // namespace installer
