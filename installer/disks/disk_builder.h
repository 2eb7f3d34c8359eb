// The builder of the distribution disks: DISK1 ... DISK4, each holding what
// the archive table puts on it, and ALL, one directory with every file (a set
// that never needs a disk change).
//
// Disk 1 carries VERSION (its first record "V0301007 "), PKUNZIP.EXE (our own
// unpack tool) and VANDRIL.DOC. Every archive is a ZIP file that holds the
// marker file "V0301007" at its top level and, where the project has them,
// its own deliverables: ZERUVADI.ZIP the sort utility, SAMPJCL.ZIP the sample
// jobs, their data and the sample COBOL program that calls ZEMBAK,
// COBBASE1.ZIP the engine library and ZEMBAK, COBWIN.ZIP the Windows build of
// ZEMBAK when it was built; every other archive (and COBWIN.ZIP without it) a
// short text file that says what its directory holds.
// Programs and libraries keep their execute permission in the archive.
#pragma once

#include <string>
#include <vector>

namespace disks {

struct DiskInputs {
  std::string pkunzip;                       // copied onto disk 1 as PKUNZIP.EXE
  std::vector<std::string> sort_utility;     // into ZERUVADI.ZIP
  std::string samples;                       // a directory: its *.JCL, *.DAT and *.CBL into SAMPJCL.ZIP
  std::vector<std::string> engine_libraries;  // into COBBASE1.ZIP
  std::string zembak_dll;                    // into COBWIN.ZIP when the file exists
};

// Writes the disks under `out` (made when missing; files there are replaced).
// False, with the reason in `error`, when an input cannot be read or a disk
// file cannot be written.
bool build_disks(const std::string& out, const DiskInputs& inputs, std::string& error);

// The command line: --out DIR --pkunzip FILE [--sort-utility FILE]...
// [--samples DIR] [--engine-library FILE]... [--zembak-dll FILE].
int run_disk_builder(int argc, char** argv);

}  // namespace disks
