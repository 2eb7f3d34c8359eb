// The installer's program data: the parameters keyed on the panel, the
// directory table, the archive table, the start-up file table and the
// template, and the work areas the steps share. It is the working storage of
// the DRAVINST module: items without an initial value start as spaces, and
// everything lives for the whole run.
//
// Texts are fixed-width character areas padded with spaces: the screens, the
// paths and the command lines are laid out by position and width.
#pragma once

#include <array>
#include <cstdint>

#include "distribution.h"
#include "fixed_text.h"
#include "startup_template.h"

namespace installer {

// DirectoryStatus
inline constexpr char DIR_MISSING = ' ';
inline constexpr char DIR_EXISTS = 'O';
inline constexpr char DIR_CREATED = 'C';
inline constexpr char DIR_NOT_CREATED = 'E';

// InstallType
inline constexpr char INSTALL_TYPE_INSTALL = 'I';
inline constexpr char INSTALL_TYPE_UPDATE = 'U';

// ArchiveStatus
inline constexpr char ARCHIVE_SELECTED = ' ';
inline constexpr char ARCHIVE_BYPASSED = 'N';
inline constexpr char ARCHIVE_PROTECTED = 'P';
inline constexpr char ARCHIVE_INSTALLED = 'I';
inline constexpr char ARCHIVE_DIR_ERROR = 'D';
inline constexpr char ARCHIVE_RUN_ERROR = 'E';
inline constexpr char ARCHIVE_FAILED = 'F';

// StartupFileStatus
inline constexpr char STARTUP_NEW = ' ';
inline constexpr char STARTUP_EXISTS = 'O';
inline constexpr char STARTUP_PROTECTED = 'P';
inline constexpr char STARTUP_CREATED = 'C';
inline constexpr char STARTUP_UPDATED = 'U';
inline constexpr char STARTUP_DIR_ERROR = 'D';
inline constexpr char STARTUP_FILE_ERROR = 'E';

// StartupFileKind
inline constexpr char KIND_DOS_COPY = 'D';
inline constexpr char KIND_DOS_BATCH = 'B';
inline constexpr char KIND_OS2_COPY = 'O';
inline constexpr char KIND_OS2_COMMAND = 'C';

// A drive, directory and sub-directory, and the path built from them.
struct DirectoryLocation {
  char status;
  char drive;
  Area<8> directory;
  Area<8> subdirectory;
  Area<8> leaf;  // the name of the directory create_directory makes under them
  Area<30> path;
};

struct InstallParameters {
  char subdirectory_switch;
  char install_type;
  char from_drive;
  DirectoryLocation target;
  // base_system, cobol_config, cobol_base, cobol_os2, cobol_windows,
  // cobol_reference, indexed by Component.
  Area<kComponentCount> components;
  char tailor_startup_files;
  Area<6> previous_editor_option;
  Area<6> editor_option;
  DirectoryLocation editor;
};

struct DirectoryEntry {
  char status;
  Area<8> name;
  Area<30> path;
};

struct DirectoryTable {
  std::array<DirectoryEntry, kDirectoryNames.size()> entries;
  // Directory numbers count from 1.
  DirectoryEntry& entry(int number) { return entries[static_cast<std::size_t>(number - 1)]; }
};

struct ArchiveEntry {
  char status;
  Area<2> directory_number;
  char disk_number;
  Area<15> archive_path;
  int directory() const { return (directory_number[0] - '0') * 10 + (directory_number[1] - '0'); }
};

struct ArchiveTable {
  std::array<ArchiveEntry, kArchiveRows.size()> entries;
};

struct StartupFileEntry {
  char status;
  char kind;
  Area<3> first_line;
  Area<3> last_line;
  Area<12> name;
  Area<43> path;
  static int number(const Area<3>& digits) {
    return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
  }
};

inline constexpr int kStartupFileCount = 14;

struct StartupFileTable {
  // The entry numbers (from 1) where the kinds D, B, O and C begin.
  std::array<uint16_t, 4> group_starts;
  std::array<StartupFileEntry, kStartupFileCount> entries;
};

// The one command text: it receives the installer's own command line at
// start and then each command it runs.
inline constexpr std::size_t kCommandTextWidth = 127;

struct InstallerData {
  // --- flow, screens and prompts ---
  Area<80> title_line;
  char prompt_answer;
  Area<kCommandTextWidth> command_text;
  std::array<uint8_t, 14> os_info;  // length (16 bits, most significant first), then the OS type
  Area<56> start_location;          // "X:\" and the current directory of that drive
  Area<80> insert_disk_prompt;

  // --- the parameter panel ---
  InstallParameters parameters;

  // --- the directory table ---
  DirectoryTable directories;
  Area<120> install_root;
  Area<57> location_save;
  DirectoryLocation create_work;  // create_directory's parameter

  // --- archives, version check and unpacking ---
  ArchiveTable archives;
  Area<9> install_version_id;
  Area<43> work_path;
  Area<15> install_disk_file;
  uint8_t command_result;
  uint8_t command_function;
  uint8_t command_parameter;

  // --- start-up procedure tailoring ---
  StartupFileTable startup_files;
  StartupTemplate startup_template;
  Area<120> join_work;

  // --- the installer's one file ---
  Area<120> file_record;
  Area<43> file_name;
  char files_attached;
};

}  // namespace installer
