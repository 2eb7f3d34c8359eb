// The distribution archives: which the component options choose, which an
// update protects, the preview and results lists, the check of the install
// disk's VERSION file, the copy of PKUNZIP into the ISPF directory, and the
// unpacking of each archive by a command. The installer never reads an
// archive: an unpack counts when the archive's marker file is there after it.
#include <algorithm>

#include "command_processor.h"
#include "dravinst.h"

namespace installer {

namespace {

using rt::ScreenTone;

// The status texts written out in full here are 19 characters wide, so that one shown at
// kStatusColumn covers the one before it on the same row.
constexpr std::string_view kChecking = "checking  . . . . .";
constexpr std::string_view kInstalling = "installing  . . . .";
constexpr std::string_view kInstallVerb = "Install ";
constexpr std::string_view kBypassVerb = "Bypass  ";

// The files whose presence in an update keeps an archive from being unpacked
// over the user's data.
struct Protection {
  int entry;
  int directory;
  std::string_view file;
};
// Of the archives for directory 11, only entry 11, COBCFG.ZIP, is listed; entries 12 to 16 unpack
// into the same directory and stay selected in an update.
constexpr Protection kProtections[] = {
    {2, 2, "\\ISPFPROF.DAT"},
    {6, 6, "\\ISPCMDS.DAT"},
    {7, 7, "\\ISPCATLG.DAT"},
    {11, kVentacblDirectory, "\\MFAPPLS.DAT"},
};

}  // namespace

// Sets every status afresh, so that nothing is left from an earlier choice. The order matters:
// bypass all, select by component, then turn selected archives into protected ones. The directory
// paths must already be built, because the protection test looks for files under them.
void Dravinst::select_archives() {
  InstallerData& d = *d_;
  const InstallParameters& p = d.parameters;
  for (ArchiveEntry& a : d.archives.entries) {
    a.status = ARCHIVE_BYPASSED;
    a.archive_path[0] = p.from_drive;
  }
  d.insert_disk_prompt[25] = p.from_drive;
  // Each entry follows the option its row names: index 13, COBOS2.ZIP, has COMPONENT_COBOL_OS2, so
  // components[3] must be an upper-case 'Y'.
  for (std::size_t i = 0; i < kArchiveRows.size(); ++i)
    if (p.components[kArchiveRows[i].component] == 'Y') d.archives.entries[i].status = ARCHIVE_SELECTED;

  for (const Protection& protection : kProtections) {
    ArchiveEntry& a = d.archives.entries[static_cast<std::size_t>(protection.entry - 1)];
    if (a.status != ARCHIVE_SELECTED) continue;
    join_text(d.work_path, {TextPart::variable(d.directories.entry(protection.directory).path),
                            TextPart::literal(protection.file)});
    const bool exists = rt_call("CBL_CHECK_FILE_EXIST", {item_of(d.work_path)}) == 0;
    if (exists && p.install_type == INSTALL_TYPE_UPDATE) a.status = ARCHIVE_PROTECTED;
  }
}

void Dravinst::show_archive_list() {
  show_title_screen();
  for (int i = 1; i <= static_cast<int>(kArchiveRows.size()); ++i) show_archive_row(i);
}

void Dravinst::show_archive_row(int i) {
  InstallerData& d = *d_;
  const ArchiveEntry& a = d.archives.entries[static_cast<std::size_t>(i - 1)];
  const DirectoryEntry& dir = d.directories.entry(a.directory());
  const int row = 2 + i;
  // A protected archive is not unpacked, so it shares the verb of a bypassed one; archives that
  // failed keep "Install ".
  const bool bypassed = a.status == ARCHIVE_BYPASSED || a.status == ARCHIVE_PROTECTED;
  show_install_row(row, bypassed ? kBypassVerb : kInstallVerb, a.archive_path, dir.path);
  const char type = d.parameters.install_type;
  switch (a.status) {
    case ARCHIVE_SELECTED:
      show(row, kStatusColumn, status_text("selected"));
      if (dir.status == DIR_EXISTS && type == INSTALL_TYPE_INSTALL)
        show(row, kStatusColumn, "will update <------");
      else if (dir.status == DIR_MISSING && type == INSTALL_TYPE_UPDATE)
        show(row, kStatusColumn, "will install <-----");
      break;
    case ARCHIVE_INSTALLED:
      show(row, kStatusColumn, status_text("installed"));
      break;
    case ARCHIVE_DIR_ERROR:
      show(row, kStatusColumn, "DIRECTORY ERROR <==", ScreenTone::highlighted);
      break;
    case ARCHIVE_RUN_ERROR:
      show(row, kStatusColumn, "INSTALL ERROR <====", ScreenTone::highlighted);
      break;
    case ARCHIVE_FAILED:
      show(row, kStatusColumn, "INSTALL FAILED <===", ScreenTone::highlighted);
      break;
    case ARCHIVE_PROTECTED:
      show(row, kStatusColumn, "UPDATE PROTECTED <=", ScreenTone::highlighted);
      break;
    default:
      show(row, kStatusColumn, kNoStatus);
      break;
  }
}

// The two preparatory steps come first because install_archive depends on both: it runs PKUNZIP
// from the ISPF directory and names the marker after install_version_id, which
// check_install_version reads from the disk.
void Dravinst::install_archives() {
  check_install_version();
  copy_unzip_tool();
  for (int i = 1; i <= static_cast<int>(kArchiveRows.size()); ++i) install_archive(i);
}

void Dravinst::check_install_version() {
  InstallerData& d = *d_;
  put_padded(d.install_disk_file, "A:" + std::string(kVersionFileName));
  d.install_disk_file[0] = d.parameters.from_drive;
  wait_for_disk_file(d.install_disk_file, '1', [&](std::string_view status) {
    show_title_screen();
    show(3, 1, "Install Disk 1");
    show(5, 1, "Verify ");
    show(5, 8, d.install_disk_file);
    show(5, kStatusColumn, status);
  });
  show(5, kStatusColumn, "verifying . . . . .");

  put_padded(d.file_name, view(d.install_disk_file));
  file_operation(rt::FILE_OPEN_INPUT);
  // A first status character of '0' means a successful read. A read after a failed open fails too,
  // so this one test covers both.
  if (file_operation(rt::FILE_READ_NEXT).first() == '0')
    std::copy_n(d.file_record.begin(), d.install_version_id.size(), d.install_version_id.begin());
  file_operation(rt::FILE_CLOSE);

  if (!version_accepted()) abort_installation(kVersionError);
}

// Accepts the supported version and later ones that also begin with V0301. "V0301008 " passes;
// "V0301006 " is lower and fails; "V0302000 " is not lower but fails on the two characters from
// index 3, which must be "01".
bool Dravinst::version_accepted() const {
  const std::string_view id = view(d_->install_version_id);
  // Character codes compared from the left, as unsigned bytes.
  const bool not_lower =
      !std::lexicographical_compare(id.begin(), id.end(), kSupportedVersion.begin(), kSupportedVersion.end(),
                                    [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
  return not_lower && id[0] == 'V' && id.substr(1, 2) == "03" && id.substr(3, 2) == "01";
}

void Dravinst::copy_unzip_tool() {
  InstallerData& d = *d_;
  DirectoryEntry& ispf = d.directories.entry(kIspfDirectory);
  put_padded(d.install_disk_file, "A:" + std::string(kUnzipToolName));
  d.install_disk_file[0] = d.parameters.from_drive;
  wait_for_disk_file(d.install_disk_file, '1', [&](std::string_view status) {
    show_title_screen();
    show(3, 1, "Install Disk 1");
    show_install_row(5, kInstallVerb, d.install_disk_file, ispf.path);
    show(5, kStatusColumn, status);
  });
  show(5, kStatusColumn, kInstalling);

  // The ISPF directory is needed even when no archive for it is selected, since the unpack tool
  // and the log are kept there. create_directory_entry changes the status of this same entry, so
  // the next line sees the outcome.
  if (ispf.status == DIR_MISSING) create_directory_entry(kIspfDirectory);
  if (ispf.status == DIR_NOT_CREATED) abort_installation(kDirectoryError);

  join_text(d.work_path, {TextPart::variable(ispf.path), TextPart::literal("\\PKUNZIP.EXE")});
  // Clears the way for the check below: with an old PKUNZIP.EXE still there, a copy that failed
  // could look as if it had worked.
  rt_call("CBL_DELETE_FILE", {item_of(d.work_path)});

  join_text(d.command_text, {TextPart::literal("XCOPY "), TextPart::variable(d.install_disk_file),
                             TextPart::literal(" "), TextPart::variable(ispf.path), TextPart::literal(" /V >> "),
                             TextPart::variable(ispf.path), TextPart::literal("\\DRAVINST.LOG")});
  run_command();

  const bool copied = rt_call("CBL_CHECK_FILE_EXIST", {item_of(d.work_path)}) == 0;
  if (!copied || d.command_result != 0) abort_installation(kCopyError);
}

void Dravinst::install_archive(int i) {
  InstallerData& d = *d_;
  ArchiveEntry& a = d.archives.entries[static_cast<std::size_t>(i - 1)];
  DirectoryEntry& dir = d.directories.entry(a.directory());
  const DirectoryEntry& ispf = d.directories.entry(kIspfDirectory);
  // A missing disk changes neither status: they are looked at once.
  if (a.status != ARCHIVE_SELECTED) return;
  // Archives 11 to 16 share one directory. Once its creation has failed for one of them, the later
  // ones end here without another disk prompt or attempt.
  if (dir.status == DIR_NOT_CREATED) {
    a.status = ARCHIVE_DIR_ERROR;
    return;
  }
  wait_for_disk_file(a.archive_path, a.disk_number, [&](std::string_view status) {
    show_title_screen();
    show(3, 1, "Install Disk ");
    show(3, 14, std::string_view(&a.disk_number, 1));
    show_install_row(5, kInstallVerb, a.archive_path, dir.path);
    show(5, kStatusColumn, status);
  });
  show(5, kStatusColumn, kInstalling);

  if (dir.status == DIR_MISSING) {
    create_directory_entry(a.directory());
    if (dir.status == DIR_NOT_CREATED) {
      a.status = ARCHIVE_DIR_ERROR;
      return;
    }
  }

  // A marker left by an earlier installation must not count.
  join_text(d.work_path,
            {TextPart::variable(dir.path), TextPart::literal("\\"), TextPart::variable(d.install_version_id)});
  rt_call("CBL_DELETE_FILE", {item_of(d.work_path)});

  // The command text is wide enough for the longest paths (123 characters),
  // so that the log's name at its end is never cut off.
  join_text(d.command_text, {TextPart::variable(ispf.path), TextPart::literal("\\PKUNZIP -O "),
                             TextPart::variable(a.archive_path), TextPart::literal(" "), TextPart::variable(dir.path),
                             TextPart::literal(" >> "), TextPart::variable(ispf.path),
                             TextPart::literal("\\DRAVINST.LOG")});
  // Success is assumed and then corrected: a nonzero command result gives ARCHIVE_RUN_ERROR, and a
  // zero result without the marker file gives ARCHIVE_FAILED. work_path must still hold the
  // marker's path after run_command.
  a.status = ARCHIVE_INSTALLED;
  run_command();
  if (d.command_result != 0) {
    a.status = ARCHIVE_RUN_ERROR;
    return;
  }
  if (rt_call("CBL_CHECK_FILE_EXIST", {item_of(d.work_path)}) != 0) a.status = ARCHIVE_FAILED;
}

// Checks again after each prompt and returns once the file is found, so callers have no failure to
// handle. show_step runs twice a round, before and after the check, and must redraw the whole step
// because a prompt may have come in between.
void Dravinst::wait_for_disk_file(Area<15>& file, char disk, const std::function<void(std::string_view)>& show_step) {
  InstallerData& d = *d_;
  for (;;) {
    show_step(kChecking);
    const bool exists = rt_call("CBL_CHECK_FILE_EXIST", {item_of(file)}) == 0;
    show_step(kNoStatus);
    if (exists) return;
    d.insert_disk_prompt[12] = disk;
    ask_insert_disk();
  }
}

// The parts lie edge to edge: the verb in columns 1 to 8, the file in 9 to 23, the link in 24 to
// 28 and the directory in 29 to 58.
void Dravinst::show_install_row(int row, std::string_view verb, const Area<15>& file, const Area<30>& directory) {
  show(row, 1, verb);
  show(row, 9, file);
  show(row, 24, " to  ");
  show(row, 29, directory);
}

// Callers build command_text first and read command_result afterwards. The text goes ahead through
// the run-time's command line, because the rt_x91 call is given only the result, function and
// parameter.
void Dravinst::run_command() {
  InstallerData& d = *d_;
  rt::rt_display_command_line(view(d.command_text));
  rt::rt_x91(rt::item(d.command_result), rt::item(d.command_function), rt::item(d.command_parameter));
}

}  // namespace installer
