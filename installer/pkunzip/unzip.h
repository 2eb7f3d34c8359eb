// Our own PKUNZIP, the unpack tool of the distribution disks: it unpacks
// every entry of a ZIP archive into a target directory, and never writes
// outside that directory.
//
//   PKUNZIP [-O] archive [directory]
//
// -O replaces files that exist (without it they are kept and reported); the
// directory is the current one when none is given. Entry names are taken
// with "/" or "\" between directories. An entry whose name is absolute
// ("/x", "\x", "C:x") or climbs out with "..", and a symbolic link, is
// refused and reported; a file is written through the directories below the
// target without following any symbolic link, under a temporary name that
// becomes its own only when the whole entry was written. Every entry's data
// are checked before any is written: an archive with a damaged entry unpacks
// nothing and leaves the target as it was. Unix permissions kept in the
// archive are given to the files, so that unpacked programs run.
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
inline constexpr int kEntriesSkipped = 1;   // an entry was refused, kept or could not be written
inline constexpr int kArchiveDamaged = 3;   // the archive or an entry's data cannot be read
inline constexpr int kArchiveNotFound = 9;  // no such archive, or no such target directory
inline constexpr int kUsage = 11;           // wrong arguments

// Whether an entry's name stays inside the target directory.
bool entry_name_safe(std::string_view name);

int extract_archive(const std::string& archive, const std::string& directory, bool overwrite, std::FILE* out);

// The command line: argv without the program name.
int run_pkunzip(int argc, char** argv, std::FILE* out);

}  // namespace pkunzip
