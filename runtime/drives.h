// The drive table: DOS drive letters and paths on the Linux host.
//
// The environment variable KORAX_DRIVES maps letters to host directories
// ("A=/media/disk1;C=/srv/korax"); without it drive C: is the directory that
// was current at start and no other letter is a drive. Each drive keeps its
// own current directory, as DOS does; the host process's current directory
// follows the current directory of the current drive whenever either changes.
//
// Names are mapped so:
//   "C:\KORAX\ISPF"   from the root of drive C:
//   "D:SW000123.001"  from the current directory of drive D:
//   "\KORAX", "..\X"  a name with a backslash and no drive letter: from the
//                     root or the current directory of the current drive
//   anything else     a host path, used as it is ("data/in.txt", "/tmp/x")
// "." and ".." in DOS paths never lead above the drive's root. A drive letter
// that is no drive maps to the empty name, which no file has.
//
// The case rule: DOS names are not case-sensitive. When a component of a name
// does not exist as written, the one entry of its directory whose name matches
// it ignoring case (ASCII letters) is taken; with none, or more than one, the
// name stays as written, so a new file is created under the name as written.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class DriveTable {
 public:
  // setting is the text of KORAX_DRIVES (empty: not set); start_dir the
  // directory current at start. Entries that are not "letter=directory" are
  // ignored; a relative directory counts from start_dir. A setting without any
  // valid entry is taken as not set.
  //
  // The current drive at start is the drive whose directory holds start_dir
  // (its current directory is then start_dir); otherwise C: (or the first
  // drive when C: is none) at its root.
  DriveTable(std::string_view setting, const std::string& start_dir);

  bool is_drive(char letter) const;
  char current_drive() const { return current_; }
  // Makes the drive current: 0, or non-zero when the letter is no drive or
  // its current directory cannot be entered (the current drive stays).
  int set_drive(char letter);
  // The drive's current directory in DOS form, without the drive and the
  // leading backslash: "KORAX\ISPF", or "" at the root.
  std::string current_directory(char letter) const;
  // Makes a directory the current directory of its drive (the drive of the
  // path, or the current drive): 0, or non-zero when it is no directory. A
  // host path counts when it lies inside a drive's directory.
  int change_dir(std::string_view path);
  // The host path of a name (see above). creating: the name is about to be
  // created; it follows the same rule (an existing entry that matches
  // ignoring case is that file, as DOS has one name per file).
  std::string host_path(std::string_view name, bool creating = false) const;

 private:
  struct Drive {
    bool defined = false;
    std::string root;                  // absolute host directory
    std::vector<std::string> current;  // components below the root, as on disk
  };
  // The drive and components a DOS or host path names; false when it names
  // no drive.
  bool locate(std::string_view path, char& letter, std::vector<std::string>& components) const;
  std::string join(const Drive& drive, const std::vector<std::string>& components) const;
  // The index of the drive whose directory holds an absolute host path, with
  // the components below it; -1 for none.
  int drive_holding(const std::string& host, std::vector<std::string>& rest) const;

  std::array<Drive, 26> drives_;
  char current_ = 'C';
};

// The process's drive table, made on first use from KORAX_DRIVES and the
// current directory.
DriveTable& drive_table();
// Replaces it: from KORAX_DRIVES and the current directory as they are now,
// or from the settings given (tests).
void reset_drive_table();
void reset_drive_table(std::string_view setting, const std::string& start_dir);

// The engine's NameResolver: a file name mapped through the process's drive
// table and the case rule.
std::string resolve_name(std::string_view name, bool creating);

// The case rule on a host path (see above).
std::string match_case(const std::string& path);

// Whether two names are the same when ASCII letters are compared ignoring
// case, as DOS compares them ("autoexec.bat" and "AUTOEXEC.BAT" are; other
// bytes must be equal).
bool same_ignoring_case(std::string_view a, std::string_view b);

// The result code of a library routine or the class of a file status for a
// failed host call: 35 no such file or directory, 37 not permitted, 30 other.
int host_error_code(int error_number);

}  // namespace rt
