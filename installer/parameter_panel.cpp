// The PARAMETER ENTRY panel: a fixed sequence of field steps, each of which
// paints its row, keys its field until the value is valid and leaves a status
// in column 62 of the row.
#include <algorithm>
#include <array>

#include "dravinst.h"

namespace installer {

namespace {

using rt::ScreenTone;

// Each label is 37 characters with the default painted from column 38, so the keyed field lies
// over the default.
constexpr int kFieldColumn = 38;

// Refusal texts fill all 19 status characters, so no tail of the longer hint painted before them
// stays on the row.
constexpr std::string_view kCannotBeBlank = "CANNOT BE BLANK <==";
constexpr std::string_view kInvalidDrive = "INVALID DRIVE <====";
constexpr std::string_view kInvalidDirectory = "INVALID DIR <======";
constexpr std::string_view kInvalidSubdirectory = "INVALID SUB-DIR <==";

// The hint stands while the option is being keyed; the selected text replaces it once the answer
// is Y.
struct ComponentRow {
  int row;
  std::string_view label;
  std::string_view hint;
  std::string_view selected;
};
// Indexed by Component, as InstallParameters::components is, so the rows must keep the order of
// that enumeration.
constexpr std::array<ComponentRow, kComponentCount> kComponentRows{{
    {7, "Install KORAX base system?.........: Y", "required - 3.0 mb  ", "selected - 3.0 mb  "},
    {8, "Install COBOL cfg/mnu/xpr files?...: Y", "required - 0.0 mb  ", "selected - 0.0 mb  "},
    {9, "Install COBOL base system files?...: Y", "required - 4.5 mb  ", "selected - 4.5 mb  "},
    {10, "Install COBOL support for OS/2?....: Y", "optional - 0.8 mb  ", "selected - 0.8 mb  "},
    {11, "Install COBOL support for WINDOWS?.: Y", "optional - 0.7 mb  ", "selected - 0.7 mb  "},
    {12, "Install COBOL Online Reference?....: Y", "optional - 1.2 mb  ", "selected - 1.2 mb  "},
}};

// The SPF editors of other vendors and their default directories.
struct ThirdPartyEditor {
  // Padded to the full field width because it is compared with the whole keyed area; "SPF2"
  // without its two spaces would not match.
  std::string_view option;  // 6 characters
  std::string_view directory;
};
constexpr std::array<ThirdPartyEditor, 3> kThirdPartyEditors{{
    {"SPFPC ", "SPFPC"},
    {"SPF2  ", "SPF2"},
    {"TRITUS", "TSPF12"},
}};
constexpr std::string_view kKoraxEditor = "KORAX ";

// Null means the option is not in the table. KORAX gives null too, so a caller that accepts it
// must test for it separately.
const ThirdPartyEditor* third_party_editor(const Area<6>& option) {
  for (const ThirdPartyEditor& e : kThirdPartyEditors)
    if (view(option) == e.option) return &e;
  return nullptr;
}

// A directory or sub-directory may be blank, but may not begin with a space
// or a backslash. Nor may it hold a redirection or pipe character, which no
// DOS name can hold: the name goes into the unpack command lines and the
// written start-up procedures, where it would redirect the command.
bool directory_text_valid(const Area<8>& value) {
  // Blank passes here because a blank target directory means the root of the drive;
  // enter_directory refuses a blank editor directory before it gets this far.
  if (is_blank(value)) return true;
  if (value[0] == ' ' || value[0] == '\\') return false;
  return std::none_of(value.begin(), value.end(), [](char c) { return c == '<' || c == '>' || c == '|'; });
}

void clear_location(DirectoryLocation& location) {
  location.status = ' ';
  location.drive = ' ';
  put_padded(location.directory, "");
  put_padded(location.subdirectory, "");
  put_padded(location.leaf, "");
  put_padded(location.path, "");
}

}  // namespace

// The order matters: the target row's status text depends on the install type, and the editor's
// default directory on the editor option. Answers stay in the parameters, so a second pass after
// "R" starts from the values keyed before.
void Dravinst::enter_parameters() {
  show_title_screen();
  enter_install_type();
  enter_from_drive();
  enter_target_location();
  for (int c = 0; c < kComponentCount; ++c) enter_component_option(static_cast<Component>(c));
  enter_tailor_option();
  // The editor rows belong to the tailoring: without it they stay empty.
  if (parameters().tailor_startup_files == 'Y') {
    enter_editor_option();
    // KORAX has no table entry, so its location step is skipped and the location stays as
    // enter_editor_option cleared it.
    if (third_party_editor(parameters().editor_option) != nullptr) enter_editor_location();
  }
}

void Dravinst::enter_install_type() {
  InstallParameters& p = parameters();
  show(3, 1, "Type of install....................: I");
  show(3, kStatusColumn, "i=install, u=update");
  for (;;) {
    // Keys straight into the parameter, so a refused letter stays stored until a valid one
    // replaces it. Upper-casing comes first, so the test needs capitals only.
    key_upper(3, kFieldColumn, std::span(&p.install_type, 1));
    if (p.install_type == INSTALL_TYPE_INSTALL || p.install_type == INSTALL_TYPE_UPDATE) break;
    show(3, kStatusColumn, "I=INSTALL, U=UPDATE", ScreenTone::highlighted);
  }
  show(3, kFieldColumn, p.install_type == INSTALL_TYPE_INSTALL ? "INSTALL" : "UPDATE ");
  show(3, kStatusColumn, kNoStatus);
}

void Dravinst::enter_from_drive() {
  enter_drive(4, "Install from drive.................: A:", parameters().from_drive, 'A');
}

// Returns only with a letter that PC_SET_DRIVE accepted with result 0. It needs start_location,
// which read_start_location fills at start-up.
void Dravinst::enter_drive(int row, std::string_view label, char& drive, char default_drive) {
  show(row, 1, label);
  show(row, kStatusColumn, "enter drive <------");
  for (;;) {
    key_upper(row, kFieldColumn, std::span(&drive, 1));
    if (drive == ' ') {
      // The default goes into the field but is not accepted yet: the loop keys again, and the
      // drive is still tested.
      drive = default_drive;
      show(row, kStatusColumn, kCannotBeBlank, ScreenTone::highlighted);
      continue;
    }
    // The test makes the drive current; the start drive is put back either way.
    const int result = set_drive(drive);
    // Runs before the result is examined, so a refused drive and an accepted one both leave the
    // start drive current.
    set_drive(d_->start_location[0]);
    if (result == 0) break;
    show(row, kStatusColumn, kInvalidDrive, ScreenTone::highlighted);
  }
  show(row, kFieldColumn, std::string_view(&drive, 1));
  show(row, kStatusColumn, kNoStatus);
}

void Dravinst::enter_directory(int row, DirectoryField which, Area<8>& value) {
  // What each of the four fields paints before it is keyed.
  struct FieldText {
    std::string_view label;  // at column 1; the target sub-directory keeps the directory's
    int column;              // of the field; the "\" stands right before it
    std::string_view hint;
  };
  // Indexed by the DirectoryField value, so the order must match that enumeration. On row 5 the
  // drive takes columns 38 and 39, "\" 40, the directory 41 to 48, the next "\" 49 and the
  // sub-directory 50 to 57.
  static constexpr FieldText kFields[] = {
      {"Install to directory...............: ", 41, "optional directory "},
      {"", 50, "optional sub-dir <-"},
      {"SPF editor directory...............: ", 41, "enter directory <--"},
      {"SPF editor sub-directory...........: ", 50, "optional sub-dir <-"},
  };
  const FieldText& f = kFields[static_cast<int>(which)];
  const bool subdirectory = f.column == 50;
  const int column = f.column;
  if (!f.label.empty()) show(row, 1, f.label);
  show(row, column - 1, "\\");
  show(row, kStatusColumn, f.hint);
  for (;;) {
    key_upper(row, column, value);
    if (which == DirectoryField::editor_directory && is_blank(value)) {
      // The option's name becomes the suggested directory, for example SPFPC, and the field is
      // keyed again.
      put_padded(value, view(parameters().editor_option));
      show(row, kStatusColumn, kCannotBeBlank, ScreenTone::highlighted);
      continue;
    }
    if (directory_text_valid(value)) break;
    show(row, kStatusColumn, subdirectory ? kInvalidSubdirectory : kInvalidDirectory, ScreenTone::highlighted);
  }
  show(row, column, value);
  show(row, kStatusColumn, kNoStatus);
}

void Dravinst::enter_target_location() {
  InstallParameters& p = parameters();
  DirectoryLocation& target = p.target;
  enter_drive(5, "Install to drive...................: C:", target.drive, 'C');
  enter_directory(5, DirectoryField::target_directory, target.directory);
  // The sub-directory is asked for only when the command line held the /D switch, and only under a
  // named directory.
  if (p.subdirectory_switch == 'Y' && !is_blank(target.directory))
    enter_directory(5, DirectoryField::target_subdirectory, target.subdirectory);
  build_location_path(target);
  // Drops a sub-directory left from an earlier pass, when the directory has now been blanked.
  if (is_blank(target.directory)) put_padded(target.subdirectory, "");
  // The 30-character path runs from column 38 to 67 and so covers the start of the status field;
  // the status text must be shown after it.
  show(5, kFieldColumn, target.path);

  // probe_location sets the status only when the path is found, so a result from an earlier pass
  // has to be cleared first.
  target.status = DIR_MISSING;
  probe_location(target.path, target.status, DIR_EXISTS);
  // Only the unexpected pairings are reported: installing over an existing directory, or updating
  // a missing one. Neither is refused here.
  if (target.status == DIR_EXISTS && p.install_type == INSTALL_TYPE_INSTALL)
    show(5, kStatusColumn, "exists <-----------");
  else if (target.status == DIR_MISSING && p.install_type == INSTALL_TYPE_UPDATE)
    show(5, kStatusColumn, "will create <------");
}

// A blank is refused like any other wrong letter, with no default put back, so the loop ends only
// on Y or N.
void Dravinst::enter_yes_no(int row, std::string_view label, std::string_view hint, char& option,
                            std::string_view refused, std::string_view selected) {
  show(row, 1, label);
  show(row, kStatusColumn, hint);
  for (;;) {
    key_upper(row, kFieldColumn, std::span(&option, 1));
    if (option == 'Y' || option == 'N') break;
    show(row, kStatusColumn, refused, ScreenTone::highlighted);
  }
  show(row, kFieldColumn, std::string_view(&option, 1));
  show(row, kStatusColumn, option == 'Y' ? selected : kNoStatus);
}

void Dravinst::enter_component_option(Component component) {
  const ComponentRow& r = kComponentRows[component];
  enter_yes_no(r.row, r.label, r.hint, parameters().components[component], "Y=INSTALL, N=DON'T ", r.selected);
}

// This answer decides whether enter_parameters shows the editor rows and whether run_installation
// goes through the start-up file steps.
void Dravinst::enter_tailor_option() {
  // The one column-62 text of 18 characters.
  enter_yes_no(14, "Tailor KORAX startup BAT/CMD files?: Y", "recommended        ",
               parameters().tailor_startup_files, "Y=TAILOR, N=DON'T ", "selected           ");
}

void Dravinst::enter_editor_option() {
  InstallParameters& p = parameters();
  show(16, 1, "SPF editor option..................: KORAX");
  show(16, kStatusColumn, "korax or one below ");
  show(17, 1, "    3rd party: spfpc, spf2, tritus");
  for (;;) {
    key_upper(16, kFieldColumn, p.editor_option);
    if (view(p.editor_option) == kKoraxEditor || third_party_editor(p.editor_option) != nullptr) break;
    show(16, kStatusColumn, "KORAX OR ONE BELOW ", ScreenTone::highlighted);
    show(17, 1, "    3RD PARTY: SPFPC, SPF2, TRITUS");
  }
  show(16, kFieldColumn, p.editor_option);
  show(16, kStatusColumn, kNoStatus);
  show(16, 1, "SPF editor option..................: ");
  // Blanks the 34 characters of the editor list, since enter_editor_location reuses row 17.
  show(17, 1, std::string(34, ' '));

  // KORAX needs no location, a changed option loads that editor's defaults, and an unchanged one
  // keeps what was keyed. Going from SPFPC to TRITUS gives drive C and TSPF12; keying SPFPC again
  // after "R" keeps its directory.
  if (view(p.editor_option) == kKoraxEditor) {
    clear_location(p.editor);
  } else if (view(p.editor_option) != view(p.previous_editor_option)) {
    clear_location(p.editor);
    p.editor.drive = 'C';
    // The lookup cannot be null: the loop above lets through only KORAX, handled in the first
    // branch, or a table entry.
    put_padded(p.editor.directory, third_party_editor(p.editor_option)->directory);
  }
  // Must follow the comparison above, which would otherwise never see a change.
  p.previous_editor_option = p.editor_option;
}

void Dravinst::enter_editor_location() {
  InstallParameters& p = parameters();
  DirectoryLocation& editor = p.editor;
  enter_drive(17, "SPF editor drive location..........: C:", editor.drive, 'C');
  enter_directory(17, DirectoryField::editor_directory, editor.directory);
  // Needs no blank test, unlike the target's, because enter_directory does not return a blank
  // editor directory.
  if (p.subdirectory_switch == 'Y') enter_directory(17, DirectoryField::editor_subdirectory, editor.subdirectory);
  build_location_path(editor);
  show(17, kFieldColumn, editor.path);
  editor.status = DIR_MISSING;
  probe_location(editor.path, editor.status, DIR_EXISTS);
  // A missing editor directory is only reported; the location is kept as keyed.
  if (editor.status == DIR_MISSING) show(17, kStatusColumn, "does not exist <---");
}

void Dravinst::build_location_path(DirectoryLocation& location) {
  const char drive[] = {location.drive, ':', '\\'};
  // The array has no terminating null, so the length is given explicitly.
  const std::string_view root(drive, 3);
  if (is_blank(location.directory)) {
    put_padded(location.path, root);
  } else if (is_blank(location.subdirectory)) {
    // The directory with its trailing spaces: an embedded space stays.
    join_text(location.path, {TextPart::literal(root), TextPart::literal(view(location.directory))});
  } else {
    join_text(location.path, {TextPart::literal(root), TextPart::variable(location.directory),
                              TextPart::literal("\\"), TextPart::variable(location.subdirectory)});
  }
}

}  // namespace installer
