// DRAVINST's entries, start-up, main sequence, prompt routines and the two
// notes screens.
#include "dravinst.h"

#include <cstdio>

#include "command_processor.h"
#include "console.h"

namespace installer {

namespace {

using rt::ScreenTone;

constexpr std::string_view kTitleTail = "KORAX INSTALLATION ";
constexpr std::size_t kTitleWidth = 30;

// A line of a notes screen.
struct NoteLine {
  int row;
  std::string_view highlighted;  // shown first, then the line over it
  std::string_view text;
};
constexpr NoteLine kUpgradeNotes[] = {
    {4, "", "KORAX 3.1.08 includes Micro Focus COBOL 3.1.56, and is a complete replacement"},
    {5, "", "for all prior versions of KORAX."},
    {7, "", "Please review the information file \"VANDRIL.DOC\" on disk 1 before proceeding."},
    {9, "", "Existing users should note that the \\KORAX\\CATALOG directory that contains the"},
    {10, "", "System Catalog (ISPCATLG.DAT/IDX), User Extensions (USEREXT.DAT/IDX), and your"},
    {11, "", "user data files can be preserved by entering \"U\" as the \"Type of Install\" on"},
    {12, "", "the next DRAVINST panel."},
    {14, "", "Entering \"U\" as the \"Type of Install\" also preserves the \\KORAX\\VENTACBL files"},
    {15, "", "related to MFXFER (MFAPPLS.DAT, *.XPR) and KORAX configuration (.CFG), as well"},
    {16, "", "as the MFEXTMAP.DAT file."},
    {18, "", "Before running DRAVINST to upgrade or re-install KORAX be sure to back up any"},
    {19, "", "customized Panel, Message, SAMPJCL members, and your USERCOB.DIR file."},
};
constexpr NoteLine kInstallationNotes[] = {
    {4, "", "Users who received a fifth diskette, KORAX Corrective Services, must apply its"},
    {5, "", "patches now as described in the supplementary insert and in the .DOC file on"},
    {6, "", "the Corrective Services diskette."},
    {8, "All users", "All users should note that the command to start KORAX is \"KORAX\".  Please"},
    {9, "", "review the new \\KORAX\\ISPF\\KORAXxxx.xxx files and revise them as necessary for"},
    {10, "", "your operating environment as described in Chapter 2 of the KORAX manual."},
    {12, "DOS users", "DOS users must modify their CONFIG.SYS (FILES, SHELL, DASD cache software) as"},
    {13, "", "described in the \"DOS System Configuration\" section of the manual.  Note that"},
    {14, "", "XM configuration changed with KORAX v3.1 - see \\ISPF\\KORAXSET.BAT for details."},
    {16, "OS2 users", "OS2 users must modify their CONFIG.SYS (LIBPATH) as described in the \"OS/2"},
    {17, "", "System Configuration\" section of the manual.  Note that ALL directories that"},
    {18, "", "contain DLL's must be pointed to by LIBPATH.  Versions of Micro Focus products"},
    {19, "", "prior to Workbench 3.1 did not always require LIBPATH to be set in this manner."},
};

constexpr std::string_view kCompletedPrompt = "DRAVINST COMPLETED, press ENTER to ACKNOWLEDGE . . .";
constexpr std::string_view kCompleted = "DRAVINST COMPLETED.";
constexpr std::string_view kTerminated = "DRAVINST TERMINATED";
constexpr std::string_view kAborted = "DRAVINST ABORTED";

void show_notes(Dravinst& program, std::span<const NoteLine> lines) {
  program.show_title_screen();
  for (const NoteLine& line : lines) {
    if (!line.highlighted.empty()) program.show(line.row, 1, line.highlighted, ScreenTone::highlighted);
    program.show(line.row, 1, padded_text(line.text, 79));
  }
}

void set_position(int row, int column) {
  char rrcc[5];
  std::snprintf(rrcc, sizeof rrcc, "%02d%02d", row, column);
  rt::rt_screen_position(rrcc);
}

// A line number of the template as its three digits, leading zeros kept.
void put_line_number(Area<3>& to, int number) {
  char digits[4];
  std::snprintf(digits, sizeof digits, "%03d", number);
  std::copy_n(digits, to.size(), to.begin());
}

// The start-up files, family by family: each procedure under each family's
// extension, with its template lines.
void fill_startup_file_table(StartupFileTable& t) {
  struct Family {
    char kind;
    std::string_view extension;
    int procedures;  // KORAXXMH is for DOS only
  };
  constexpr std::array<Family, 4> kFamilies{
      {{KIND_DOS_COPY, ".DOS", 4}, {KIND_DOS_BATCH, ".BAT", 4}, {KIND_OS2_COPY, ".OS2", 3}, {KIND_OS2_COMMAND, ".CMD", 3}}};
  static_assert(kFamilies.size() == std::tuple_size_v<decltype(t.group_starts)>);
  std::size_t e = 0;
  for (std::size_t f = 0; f < kFamilies.size(); ++f) {
    const Family& family = kFamilies[f];
    t.group_starts[f] = static_cast<uint16_t>(e + 1);
    for (int k = 0; k < family.procedures; ++k, ++e) {
      StartupFileEntry& entry = t.entries[e];
      const ProcedureLines& lines = kProcedures[static_cast<std::size_t>(k)];
      entry.status = STARTUP_NEW;
      entry.kind = family.kind;
      put_line_number(entry.first_line, lines.first);
      put_line_number(entry.last_line, lines.last);
      put_padded(entry.name, std::string(lines.name) + std::string(family.extension));
    }
  }
}

}  // namespace

Dravinst::Dravinst() {
  InstallerData& d = *d_;
  put_padded(d.title_line, std::string(kTitleWidth + 31, ' ') + std::string(kTitleTail));
  // The block's length, 14, most significant byte first.
  d.os_info[0] = 0;
  d.os_info[1] = static_cast<uint8_t>(d.os_info.size());
  put_padded(d.insert_disk_prompt, kInsertDiskPrompt);

  InstallParameters& p = d.parameters;
  p.subdirectory_switch = 'N';
  p.install_type = INSTALL_TYPE_INSTALL;
  p.from_drive = 'A';
  p.target.status = DIR_MISSING;
  p.target.drive = 'C';
  put_padded(p.target.directory, "KORAX");
  put_padded(p.target.path, "C:\\KORAX");
  p.components = {'Y', 'Y', 'Y', 'N', 'N', 'Y'};  // the OS/2 option is set at start-up
  p.tailor_startup_files = 'Y';
  put_padded(p.previous_editor_option, "KORAX");
  put_padded(p.editor_option, "KORAX");

  for (std::size_t i = 0; i < kDirectoryNames.size(); ++i) {
    d.directories.entries[i].status = DIR_MISSING;
    put_padded(d.directories.entries[i].name, kDirectoryNames[i]);
  }

  for (std::size_t i = 0; i < kArchiveRows.size(); ++i) {
    ArchiveEntry& a = d.archives.entries[i];
    const ArchiveRow& row = kArchiveRows[i];
    a.directory_number = {static_cast<char>('0' + row.directory / 10), static_cast<char>('0' + row.directory % 10)};
    a.disk_number = static_cast<char>('0' + row.disk);
    put_padded(a.archive_path, "A:" + std::string(row.file_name));
  }
  // Split: C++20 has no trigraphs, but g++ and clang still warn of "??-"
  // (-Wtrigraphs), and warnings are errors here.
  put_padded(d.install_version_id, "v???????" "-");
  d.command_function = rt::CommandRunFunction;
  d.command_parameter = 0;

  fill_startup_file_table(d.startup_files);
  d.startup_template = built_in_template();
  d.files_attached = 'N';
}

int Dravinst::entry(rt::Params /*params*/) { return rt_exit_program(run_installation()); }

void Dravinst::second_entry() {
  if (file_.is_open()) file_operation(rt::FILE_CLOSE);
}

std::unique_ptr<rt::Module> make_dravinst() { return std::make_unique<Dravinst>(); }

void add_installer_modules(rt::ProgramTable& programs) { programs.add(kProgramId, make_dravinst); }

// ----- the main sequence -----

int Dravinst::run_installation() {
  InstallerData& d = *d_;
  attach_file_areas();
  initialise_installer();

  set_title("UPGRADE NOTES");
  show_upgrade_notes();
  ask_continue();

  d.prompt_answer = '?';
  while (d.prompt_answer != ' ') {
    set_title("PARAMETER ENTRY");
    while (d.prompt_answer != ' ') {
      enter_parameters();
      ask_continue_or_reenter();
    }
    probe_directories();
    if (any_component_selected()) {
      set_title("SOFTWARE INSTALLATION PREVIEW");
      select_archives();
      show_archive_list();
      ask_continue_or_reenter();
    }
  }

  if (any_component_selected()) {
    set_title("SOFTWARE INSTALLATION");
    install_archives();
    set_title("SOFTWARE INSTALLATION RESULTS");
    show_archive_list();
    ask_continue();
  }

  if (parameters().tailor_startup_files == 'Y') {
    prepare_startup_files();
    set_title("STARTUP FILE TAILORING PREVIEW");
    show_startup_file_list();
    ask_continue();
    set_title("STARTUP FILE TAILORING");
    run_tailoring();
    set_title("STARTUP FILE TAILORING RESULTS");
    show_startup_file_list();
    ask_continue();
  }

  set_title("INSTALLATION NOTES");
  show_installation_notes();
  complete_installation();
  return completion_exit_code();
}

bool Dravinst::any_component_selected() const {
  for (char option : d_->parameters.components)
    if (option != 'N') return true;
  return false;
}

void Dravinst::attach_file_areas() {
  InstallerData& d = *d_;
  if (d.files_attached == 'Y') return;
  file_.file_name = item_of(d.file_name);
  file_.record_area = item_of(d.file_record);
  d.files_attached = 'Y';
}

void Dravinst::initialise_installer() {
  read_start_location();
  scan_subdirectory_switch();
  take_os_default();
}

void Dravinst::read_start_location() {
  InstallerData& d = *d_;
  put_padded(d.start_location, "?:\\");
  rt_call("PC_READ_DRIVE", {item_of(std::span(d.start_location).first(1))});
  uint8_t length[2] = {0, 53};  // most significant byte first
  rt_call("CBL_READ_DIR", {item_of(std::span(d.start_location).subspan(3)), rt::item(length)});
}

void Dravinst::scan_subdirectory_switch() {
  InstallerData& d = *d_;
  rt::rt_accept_command_line(item_of(d.command_text));
  rt_call("CBL_TOUPPER", {item_of(d.command_text)});
  const Area<kCommandTextWidth>& c = d.command_text;
  for (std::size_t i = 0; i < 10; ++i) {
    if (c[i] == '/' && c[i + 1] == 'D' && (c[i + 2] == ' ' || c[i + 2] == '/')) {
      d.parameters.subdirectory_switch = 'Y';
      break;
    }
  }
}

void Dravinst::take_os_default() {
  InstallerData& d = *d_;
  std::optional<int> called = programs().try_call("CBL_GET_OS_INFO", {rt::item(d.os_info.data(), d.os_info.size())});
  const uint8_t os_type = called ? d.os_info[2] : 1;
  d.parameters.components[COMPONENT_COBOL_OS2] = (os_type == 0 || os_type == 0x82) ? 'Y' : 'N';
}

// ----- screens -----

void Dravinst::set_title(std::string_view title) {
  put_padded(std::span(d_->title_line).first(kTitleWidth), title);
}

void Dravinst::show_title_screen() {
  set_position(1, 1);
  rt::rt_screen_io_clear();
  show(1, 1, d_->title_line, ScreenTone::highlighted);
}

void Dravinst::show_upgrade_notes() { show_notes(*this, kUpgradeNotes); }
void Dravinst::show_installation_notes() { show_notes(*this, kInstallationNotes); }

void Dravinst::complete_installation() {
  InstallerData& d = *d_;
  show(22, 1, padded_text(kCompletedPrompt, 79), ScreenTone::highlighted);
  set_position(23, 1);
  rt::rt_screen_io_key(std::span(reinterpret_cast<uint8_t*>(&d.prompt_answer), 1));
  show(22, 1, padded_text(kCompleted, 79), ScreenTone::highlighted);
  show(23, 1, " ");
  // Neither result is looked at: a missing ISPF directory is no failure of
  // the run (nothing was installed into it, or its rows show why not).
  DirectoryEntry& ispf = d.directories.entry(kIspfDirectory);
  set_drive(ispf.path[0]);
  rt_call("CBL_CHANGE_DIR", {item_of(ispf.path)});
}

int Dravinst::completion_exit_code() const {
  for (const ArchiveEntry& a : d_->archives.entries)
    if (a.status == ARCHIVE_DIR_ERROR || a.status == ARCHIVE_RUN_ERROR || a.status == ARCHIVE_FAILED)
      return kExitFailedRows;
  for (const StartupFileEntry& e : d_->startup_files.entries)
    if (e.status == STARTUP_DIR_ERROR || e.status == STARTUP_FILE_ERROR) return kExitFailedRows;
  return kExitNoFailure;
}

// ----- prompts -----

void Dravinst::ask_continue_or_reenter() { prompt(kContinueOrReenterPrompt, true); }
void Dravinst::ask_insert_disk() { prompt(view(d_->insert_disk_prompt), false); }
void Dravinst::ask_continue() { prompt(kContinuePrompt, false); }

void Dravinst::prompt(std::string_view text, bool reenter_accepted) {
  InstallerData& d = *d_;
  const std::string line = padded_text(text, 80);
  show(22, 1, line, ScreenTone::highlighted);
  d.prompt_answer = '?';
  auto accepted = [&] {
    const char a = d.prompt_answer;
    return a == ' ' || a == 'Q' || (reenter_accepted && a == 'R');
  };
  while (!accepted()) {
    d.prompt_answer = ' ';
    key_upper(23, 1, std::span(&d.prompt_answer, 1));
  }
  if (d.prompt_answer == 'Q') terminate_installation(line);
}

void Dravinst::terminate_installation(std::string_view prompt_text) {
  end_installation(prompt_text, kTerminated, kExitNoFailure);
}
void Dravinst::abort_installation(std::string_view error_text) {
  end_installation(error_text, kAborted, kExitAborted);
}

void Dravinst::end_installation(std::string_view text, std::string_view ending, int exit_code) {
  // The whole prompt line, so that nothing of an earlier prompt stays beside it.
  show(22, 1, padded_text(text, 80));
  show(24, 1, ending, ScreenTone::highlighted);
  rt_stop_run(exit_code);
}

// ----- screen items and run-time calls -----

void Dravinst::show(int row, int column, std::string_view text, rt::ScreenTone tone) {
  set_position(row, column);
  rt::rt_screen_io_show(text, tone);
}

void Dravinst::key_upper(int row, int column, std::span<char> field) {
  set_position(row, column);
  rt::rt_screen_io_key(item_of(field));
  rt_call("CBL_TOUPPER", {item_of(field)});
}

int Dravinst::set_drive(char& letter) { return rt_call("PC_SET_DRIVE", {item_of(std::span(&letter, 1))}); }

rt::FileStatus Dravinst::file_operation(rt::FileOperationCode op) { return rt::rt_file_operation(op, file_); }

}  // namespace installer
