// The built-in template of the start-up procedures KORAX, KORAXSET, KORAXEND
// and KORAXXMH: 252 lines of 72 characters, from which every .DOS, .BAT,
// .OS2 and .CMD file is written.
//
// Columns 1-3 of a line hold its mark and column 4 is a space (or the "@" of
// "@ECHO OFF"); the text begins in column 5:
//   "   "  an active command line
//   "REM"  a comment ("*** ...")
//   "rem"  an alternative command the user can switch on by removing the mark
//   "???"  a variant line: the variant of a file's family gives it a mark, and
//          a line still marked "???" when the file is written is skipped.
// The one exception is the label line 158, ":PATHEND" from column 1.
//
// The texts stand as built in, with the install root C:\KORAX; the tailoring
// puts the chosen directories and the variants into a copy.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "fixed_text.h"

namespace installer {

inline constexpr int kTemplateLineCount = 252;
inline constexpr std::size_t kTemplateWidth = 72;

using TemplateLine = Area<kTemplateWidth>;
using StartupTemplate = std::array<TemplateLine, kTemplateLineCount>;

// The template as built in, space-padded to 72 characters a line.
StartupTemplate built_in_template();

// Line n (from 1) of a template.
inline TemplateLine& template_line(StartupTemplate& t, int n) { return t[static_cast<std::size_t>(n - 1)]; }

// The lines of the four procedures.
struct ProcedureLines {
  std::string_view name;  // without extension
  int first;
  int last;
};
inline constexpr std::array<ProcedureLines, 4> kProcedures{{
    {"KORAX", 1, 40},
    {"KORAXSET", 41, 150},
    {"KORAXEND", 151, 224},
    {"KORAXXMH", 225, 252},
}};

}  // namespace installer
