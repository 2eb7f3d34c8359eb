// Our own PKUNZIP, the unpack tool of the distribution disks: it unpacks
// every entry of a ZIP archive into a target directory, and never writes
// outside that directory.
//
//   PKUNZIP [-O] archive [directory]
//
// -O replaces files that exist (without it they are kept and reported); the
// directory is the current one when none is given. Entry names are taken
// with "/" or "\" between directories.
//
// Every entry is checked before any is written: an archive with a damaged
// entry, or with an entry whose name is absolute ("/x", "\x", "C:x") or
// climbs out with "..", or that is a symbolic link, unpacks nothing and
// leaves the target as it was. A file is written through the directories
// below the target without following any symbolic link, under a temporary
// name that becomes its own only when the whole entry was written; a
// hang-up, an interrupt or a termination removes that temporary file as it
// ends the program. The archive's first entry is written last, once every
// other one was written whole: the disk builder puts the marker file there,
// by which the installer judges an unpack. When an entry cannot be written
// (a full disk, its name taken by a directory or reached through a link),
// the unpack stops there and removes the files and directories it made;
// files that it replaced under -O stay replaced. Unix permissions kept in
// the archive are given to the files, so that unpacked programs run.
//
// Every message goes to the output stream (the installer sends it to its
// log), one line per entry, ended by CR LF unless the stream is a terminal.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace pkunzip {

// The exit codes.
inline constexpr int kUnpacked = 0;         // every entry unpacked
inline constexpr int kFilesKept = 1;        // every entry unpacked but files that existed (no -O)
inline constexpr int kArchiveDamaged = 3;   // the archive or an entry's data cannot be read, or an entry
                                            // is refused: nothing unpacked
inline constexpr int kArchiveNotFound = 9;  // no such archive, or no such target directory
inline constexpr int kUsage = 11;           // wrong arguments
inline constexpr int kWriteFailed = 50;     // an entry could not be written (a full disk): what the
                                            // unpack made is removed again

// Whether an entry's name stays inside the target directory.
bool entry_name_safe(std::string_view name);

int extract_archive(const std::string& archive, const std::string& directory, bool overwrite, std::FILE* out);

// From now on, a hang-up, an interrupt or a termination removes the
// temporary file of the entry being written before it ends the program (a
// signal ignored so far stays ignored).
void remove_temporary_file_on_signals();

// The command line: argv without the program name.
int run_pkunzip(int argc, char** argv, std::FILE* out);

}  // namespace pkunzip
