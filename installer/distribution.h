// What the distribution disks hold, as the installer and the disk builder
// both know it: the eleven directories of the installed tree, the sixteen
// archives with the disk that carries each and the directory it is unpacked
// into, and the version the install disk must carry.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace installer {

// Directory numbers count from 1, in this order.
inline constexpr std::array<std::string_view, 11> kDirectoryNames{
    "ISPF", "ISPFPROF", "ISPMLIB", "ISPPLIB", "ISPSLIB", "ISPTLIB",
    "CATALOG", "ZERUVADI", "TELMORA", "SAMPJCL", "VENTACBL",
};
inline constexpr uint8_t kIspfDirectory = 1;
inline constexpr uint8_t kVentacblDirectory = 11;

// The six component options of the parameter panel, in panel order.
enum Component : uint8_t {
  COMPONENT_BASE_SYSTEM,
  COMPONENT_COBOL_CONFIG,
  COMPONENT_COBOL_BASE,
  COMPONENT_COBOL_OS2,
  COMPONENT_COBOL_WINDOWS,
  COMPONENT_COBOL_REFERENCE,
};
inline constexpr int kComponentCount = 6;

struct ArchiveRow {
  uint8_t directory;  // directory number, 1-11
  uint8_t disk;       // distribution disk, 1-4
  std::string_view file_name;
  Component component;  // the option that chooses it
};

// Entry numbers 1-16 are the row order of every list.
inline constexpr std::array<ArchiveRow, 16> kArchiveRows{{
    {1, 1, "ISPF.ZIP", COMPONENT_BASE_SYSTEM},
    {2, 1, "ISPFPROF.ZIP", COMPONENT_BASE_SYSTEM},
    {3, 1, "ISPMLIB.ZIP", COMPONENT_BASE_SYSTEM},
    {4, 1, "ISPPLIB.ZIP", COMPONENT_BASE_SYSTEM},
    {5, 1, "ISPSLIB.ZIP", COMPONENT_BASE_SYSTEM},
    {6, 1, "ISPTLIB.ZIP", COMPONENT_BASE_SYSTEM},
    {7, 1, "CATALOG.ZIP", COMPONENT_BASE_SYSTEM},
    {8, 1, "ZERUVADI.ZIP", COMPONENT_BASE_SYSTEM},
    {9, 1, "TELMORA.ZIP", COMPONENT_BASE_SYSTEM},
    {10, 1, "SAMPJCL.ZIP", COMPONENT_BASE_SYSTEM},
    {11, 1, "COBCFG.ZIP", COMPONENT_COBOL_CONFIG},
    {11, 2, "COBBASE1.ZIP", COMPONENT_COBOL_BASE},
    {11, 3, "COBBASE2.ZIP", COMPONENT_COBOL_BASE},
    {11, 3, "COBOS2.ZIP", COMPONENT_COBOL_OS2},
    {11, 4, "COBWIN.ZIP", COMPONENT_COBOL_WINDOWS},
    {11, 4, "COBREF.ZIP", COMPONENT_COBOL_REFERENCE},
}};
inline constexpr int kDiskCount = 4;

// The version this installer installs: the first record of the VERSION file
// on disk 1, and the name of the marker file every archive carries at its top
// level (the identifier up to its first space).
inline constexpr std::string_view kSupportedVersion = "V0301007 ";
inline constexpr std::string_view kMarkerFileName = "V0301007";

inline constexpr std::string_view kVersionFileName = "VERSION";
inline constexpr std::string_view kUnzipToolName = "PKUNZIP.EXE";

}  // namespace installer
