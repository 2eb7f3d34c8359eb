// The start-up procedures: the fourteen files written into the ISPF directory
// from the template (the .DOS and .BAT files with the DOS variant, the .OS2
// and .CMD files with the OS/2 variant), the directory values put into the
// template, the update protection of the .BAT and .CMD files, and the preview
// and results lists.
#include <algorithm>

#include "dravinst.h"

namespace installer {

namespace {

using rt::ScreenTone;

// Both verbs are seven characters wide, so one overwrites the other completely and the path can
// start in column 8.
constexpr std::string_view kTailorVerb = "Tailor ";
constexpr std::string_view kBypassVerb = "Bypass ";

// The .BAT and .CMD files are the ones an update installation leaves alone when they exist.
bool is_protected_kind(char kind) { return kind == KIND_DOS_BATCH || kind == KIND_OS2_COMMAND; }

std::string_view startup_verb(const StartupFileEntry& entry) {
  return entry.status == STARTUP_PROTECTED ? kBypassVerb : kTailorVerb;
}

// Copies `count` characters of a value into a line from a column (from 1).
void put_value(StartupTemplate& t, int line, int column, std::span<const char> value, std::size_t count) {
  TemplateLine& l = template_line(t, line);
  std::copy_n(value.begin(), std::min(count, value.size()), l.begin() + (column - 1));
}

void set_mark(StartupTemplate& t, int line, std::string_view mark) {
  // Takes exactly three characters, so a mark must be at least that long; an active line is given
  // as three spaces.
  std::copy_n(mark.begin(), 3, template_line(t, line).begin());
}

void set_marks(StartupTemplate& t, int first, int last, std::string_view mark) {
  for (int line = first; line <= last; ++line) set_mark(t, line, mark);
}

// The marks and characters that differ between the two families.
struct Variant {
  std::string_view extension;  // lines 10, 11 and 37
  std::string_view dos_notes;  // lines 16-19, 44-49, 81-87
  std::string_view dos_active;  // lines 20, 80, 88, 165
  std::string_view dos_alternative;  // lines 21-23, 89-91
  std::string_view os2_notes;  // lines 24-26, 50-51
  std::string_view os2_active;  // line 27
  std::string_view os2_alternative;  // line 28
  char mf370;  // column 19 of lines 132 and 133
};
constexpr Variant kDosVariant{"BAT", "REM", "   ", "rem", "???", "???", "???", 'X'};
constexpr Variant kOs2Variant{"CMD", "???", "???", "???", "REM", "   ", "rem", 'S'};

// Sets every variant line whichever family is chosen, so the OS/2 variant can be laid over a
// template that already holds the DOS one. None of these lines is touched by put_directory_values,
// so directory values survive the switch.
void apply_variant(StartupTemplate& t, const Variant& v) {
  put_value(t, 10, 19, v.extension, 3);
  put_value(t, 37, 19, v.extension, 3);
  put_value(t, 11, 22, v.extension, 3);
  put_value(t, 11, 39, v.extension, 3);
  set_marks(t, 16, 19, v.dos_notes);
  set_mark(t, 20, v.dos_active);
  set_marks(t, 21, 23, v.dos_alternative);
  set_marks(t, 24, 26, v.os2_notes);
  set_mark(t, 27, v.os2_active);
  set_mark(t, 28, v.os2_alternative);
  set_marks(t, 44, 49, v.dos_notes);
  set_marks(t, 50, 51, v.os2_notes);
  set_mark(t, 80, v.dos_active);
  set_marks(t, 81, 87, v.dos_notes);
  set_mark(t, 88, v.dos_active);
  set_marks(t, 89, 91, v.dos_alternative);
  // Index 18 is column 19, as the index counts from 0.
  template_line(t, 132)[18] = v.mf370;
  template_line(t, 133)[18] = v.mf370;
  set_mark(t, 165, v.dos_active);
}

}  // namespace

// Must run before the preview and the tailoring, which both rely on the statuses and paths set
// here. Every status starts again from new, so a repeated call takes up changed directories or
// files.
void Dravinst::prepare_startup_files() {
  InstallerData& d = *d_;
  const DirectoryEntry& ispf = d.directories.entry(kIspfDirectory);
  for (StartupFileEntry& entry : d.startup_files.entries) {
    entry.status = STARTUP_NEW;
    join_text(entry.path, {TextPart::variable(ispf.path), TextPart::literal("\\"), TextPart::variable(entry.name)});
    // A return code of 0 means the file exists. It is then due for replacement, unless this is an
    // update installation and the file is of a protected kind.
    if (rt_call("CBL_CHECK_FILE_EXIST", {item_of(entry.path)}) == 0) {
      entry.status = STARTUP_EXISTS;
      if (d.parameters.install_type == INSTALL_TYPE_UPDATE && is_protected_kind(entry.kind))
        entry.status = STARTUP_PROTECTED;
    }
  }
  put_directory_values();
}

void Dravinst::put_directory_values() {
  InstallerData& d = *d_;
  StartupTemplate& t = d.startup_template;
  // Finds a path by its directory name; kDirectoryNames and the directory entries must therefore
  // stay in the same order. An unknown name falls back to the first directory. A reference is
  // returned, so the spans made from it refer to the stored path.
  auto path = [&](std::string_view name) -> const Area<30>& {
    for (std::size_t i = 0; i < kDirectoryNames.size(); ++i)
      if (kDirectoryNames[i] == name) return d.directories.entries[i].path;
    return d.directories.entries[0].path;
  };
  const Area<30>& ispf = path("ISPF");
  const Area<30>& ventacbl = path("VENTACBL");

  put_value(t, 8, 5, ispf, 1);
  put_value(t, 9, 8, std::span(ispf).subspan(2), 27);

  // PATH values: joined in the 120-character work text, then its first 36 or
  // 56 characters.
  struct PathLine {
    int line;
    std::string_view tail;
    std::size_t width;
  };
  // The widths leave room for a path of 29 characters and its tail: ";%PATH%" has 7, which makes
  // 36, and the longest of the others has 17, which makes 46 of the 56. From column 14 a width of
  // 56 ends in column 69, inside the line.
  constexpr PathLine kPathLines[] = {
      {55, ";%PATH%", 36}, {233, ";%PATH%", 36}, {56, ";C:\\SPFPC;%PATH%", 56},
      {57, ";C:\\SPF2;%PATH%", 56}, {58, ";C:\\TSPF12;%PATH%", 56},
  };
  for (const PathLine& p : kPathLines) {
    // The work text is shared and built anew for each line, so it must be copied into the template
    // before the next pass.
    join_text(d.join_work, {TextPart::variable(ventacbl), TextPart::literal(p.tail)});
    put_value(t, p.line, 14, d.join_work, p.width);
  }

  struct DirectoryValue {
    int line;
    int column;
    std::string_view directory;
  };
  constexpr DirectoryValue kValues[] = {
      {62, 16, "VENTACBL"}, {76, 16, "VENTACBL"}, {234, 16, "VENTACBL"}, {235, 16, "VENTACBL"},
      {63, 25, "ISPF"},     {64, 25, "TELMORA"},  {65, 25, "SAMPJCL"},   {70, 16, "SAMPJCL"},
      {94, 16, "ISPF"},     {95, 17, "ISPFPROF"}, {96, 17, "ISPMLIB"},   {97, 17, "ISPPLIB"},
      {98, 17, "ISPSLIB"},  {99, 17, "ISPTLIB"},  {100, 17, "ISPTLIB"},  {101, 18, "CATALOG"},
      {102, 17, "TELMORA"}, {103, 17, "ZERUVADI"},
  };
  // The fixed 29 characters cover the built-in path that stood there: a value put in column 16
  // fills columns 16 to 44.
  for (const DirectoryValue& v : kValues) put_value(t, v.line, v.column, path(v.directory), 29);

  // The editor line of the chosen third-party editor becomes active.
  struct EditorLine {
    std::string_view option;
    int line;
    int column;
  };
  // The option field is compared as a whole, so the shorter names are padded to six characters. If
  // none matches, all three lines keep the marks they have.
  constexpr EditorLine kEditorLines[] = {{"SPFPC ", 106, 17}, {"SPF2  ", 107, 18}, {"TRITUS", 108, 18}};
  for (const EditorLine& e : kEditorLines) {
    if (view(d.parameters.editor_option) != e.option) continue;
    set_mark(t, e.line, "   ");
    put_value(t, e.line, e.column, d.parameters.editor.path, 29);
  }
}

// Draws the preview from the current statuses without changing them.
void Dravinst::show_startup_file_list() {
  show_title_screen();
  for (int i = 1; i <= kStartupFileCount; ++i) {
    const StartupFileEntry& entry = d_->startup_files.entries[static_cast<std::size_t>(i - 1)];
    const int row = startup_row(i);
    show(row, 1, startup_verb(entry));
    show(row, 8, entry.path);
    show_startup_status(row, entry);
  }
}

void Dravinst::show_startup_status(int row, const StartupFileEntry& entry) {
  switch (entry.status) {
    case STARTUP_NEW:
      show(row, kStatusColumn, status_text("selected"));
      // Shown at the same column after the general text, so this more specific one replaces it.
      // The other cases with two texts work the same way.
      if (d_->directories.entry(kIspfDirectory).status == DIR_MISSING) show(row, kStatusColumn, "will create dir <--");
      break;
    case STARTUP_EXISTS:
      show(row, kStatusColumn, status_text("selected"));
      if (is_protected_kind(entry.kind)) show(row, kStatusColumn, "will update <------");
      break;
    case STARTUP_CREATED:
      show(row, kStatusColumn, status_text("tailored"));
      break;
    case STARTUP_UPDATED:
      show(row, kStatusColumn, status_text("tailored"));
      if (is_protected_kind(entry.kind)) show(row, kStatusColumn, "updated <----------");
      break;
    case STARTUP_DIR_ERROR:
      show(row, kStatusColumn, "DIRECTORY ERROR <==", ScreenTone::highlighted);
      break;
    case STARTUP_FILE_ERROR:
      show(row, kStatusColumn, "FILE ERROR <=======", ScreenTone::highlighted);
      break;
    case STARTUP_PROTECTED:
      show(row, kStatusColumn, "UPDATE PROTECTED <=", ScreenTone::highlighted);
      break;
    // A status outside the list leaves the column as it is.
    default:
      break;
  }
}

// The list starts on row 3 and leaves a blank row before the .BAT, .OS2 and
// .CMD files.
int Dravinst::startup_row(int i) const {
  const std::array<uint16_t, 4>& starts = d_->startup_files.group_starts;
  // Each later group that has begun by file i adds one blank row; the first start is left out
  // because no blank row precedes it. File 1 gets 2 + 1 + 0 = row 3. If the second group started
  // at file 5, file 4 would be on row 6 and file 5 on 2 + 5 + 1 = row 8.
  const auto begun = std::count_if(starts.begin() + 1, starts.end(), [i](uint16_t start) { return start <= i; });
  return 2 + i + static_cast<int>(begun);
}

void Dravinst::run_tailoring() {
  InstallerData& d = *d_;
  // The directory is made before any file is written. If that fails, the loop still runs, and
  // write_startup_file marks the files it may write with a directory error.
  if (d.directories.entry(kIspfDirectory).status == DIR_MISSING) create_directory_entry(kIspfDirectory);
  show_title_screen();
  // The files must be taken in ascending order, since the template changes variant at group starts
  // and keeps it for the files that follow.
  for (int i = 1; i <= kStartupFileCount; ++i) write_startup_file(i);
}

void Dravinst::write_startup_file(int i) {
  InstallerData& d = *d_;
  StartupFileEntry& entry = d.startup_files.entries[static_cast<std::size_t>(i - 1)];
  // The variant is switched before the early returns below. A first file that is protected would
  // otherwise leave its whole family with the wrong variant. The second and fourth groups use the
  // variant set for the group before them.
  if (i == d.startup_files.group_starts[0]) apply_dos_variant();
  if (i == d.startup_files.group_starts[2]) apply_os2_variant();

  const int row = startup_row(i);
  show(row, 1, kTailorVerb);
  show(row, 8, entry.path);
  show(row, kStatusColumn, "tailoring . . . . .");

  // The status set by prepare_startup_files is kept, and the verb "Tailor" already on the screen
  // is replaced with "Bypass".
  if (entry.status == STARTUP_PROTECTED) {
    show(row, 1, startup_verb(entry));
    show_startup_status(row, entry);
    return;
  }
  if (d.directories.entry(kIspfDirectory).status == DIR_NOT_CREATED) {
    entry.status = STARTUP_DIR_ERROR;
    show_startup_status(row, entry);
    return;
  }

  put_padded(d.file_name, view(entry.path));
  // "00" is the file status for success. Opening for output starts the file afresh, so an existing
  // one is rewritten and not appended to.
  bool written = file_operation(rt::FILE_OPEN_OUTPUT) == "00";
  if (written) {
    const int first = StartupFileEntry::number(entry.first_line);
    const int last = StartupFileEntry::number(entry.last_line);
    // The first failed write ends the loop, because `written` is part of its condition.
    for (int n = first; n <= last && written; ++n) {
      const TemplateLine& line = template_line(d.startup_template, n);
      put_padded(d.file_record, view(line));
      // Variant lines of the other family are left out entirely, so they leave no empty line in
      // the file.
      if (view(line).substr(0, 3) == "???") continue;
      written = file_operation(rt::FILE_WRITE) == "00";
    }
    // The file is closed even after a failed write, and a failed close turns the result into an
    // error too. When the open failed there is nothing to close.
    if (file_operation(rt::FILE_CLOSE) != "00") written = false;
  }
  if (!written)
    entry.status = STARTUP_FILE_ERROR;
  else
    entry.status = entry.status == STARTUP_NEW ? STARTUP_CREATED : STARTUP_UPDATED;
  show_startup_status(row, entry);
}

// Changes the installer's own copy of the template in place, and the change lasts until the other
// variant is applied.
void Dravinst::apply_dos_variant() { apply_variant(d_->startup_template, kDosVariant); }
void Dravinst::apply_os2_variant() { apply_variant(d_->startup_template, kOs2Variant); }

}  // namespace installer
