// The command run of the run time: a program hands a command line to the run
// time (DISPLAY ... UPON COMMAND-LINE) and calls x"91" with function 35; the
// command processor runs the line and the caller waits for it.
//
// The command processor is our own and runs in the calling process; no line
// is ever handed to a shell. It runs one DOS-style command:
//   - words are separated by blanks; "> name" and ">> name" (also without
//     the blank) send the command's output to a file, replaced or appended;
//   - XCOPY source directory [/V] is built in: it copies one file into a
//     directory under the file's name and, with /V, reads both back and
//     compares them (a copy that differs is removed); a file is never
//     copied onto itself;
//   - any other command names a program, found as DOS finds it: the name as
//     given, then with .COM, .EXE and .BAT (a name with an extension only as
//     given), in the current directory and then in each directory of PATH,
//     or only in its own directory when it has one; it runs as a host program
//     (fork and exec) with the other words as its arguments, its standard
//     error where its output goes;
//   - paths (the program, the words that hold a drive letter or a backslash,
//     the redirection target) are mapped through the drive table and the case
//     rule (drives.h).
// Messages of the processor and of XCOPY go where the command's output goes:
// into the file, their lines ended with CR LF, or without one to the console,
// which puts them on a full-screen display while one is active (console.h).
// A hangup, interrupt or termination signal that comes while a started
// program runs is passed on to it; the processor waits for it to end, then
// takes the signal as it would have taken it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "program_table.h"

namespace rt {

// x"91" function 35: run the command line set last.
inline constexpr uint8_t CommandRunFunction = 35;

// DISPLAY ... UPON COMMAND-LINE: the line the next command run takes (its
// trailing blanks do not count).
void rt_display_command_line(std::span<const uint8_t> text);
void rt_display_command_line(std::string_view text);

// CALL x"91" USING result, function, parameter. With function 35 and a
// parameter whose length byte is 0 (or no parameter) it runs the line set
// last and waits; the result byte is 0 when the command processor ran the
// command (what the command itself achieved is not reported), 1 when it could
// not (no process could be started), 2 for any other function or parameter.
void rt_x91(Item result, Item function, Item parameter);

// The command processor itself: runs one line and waits. The result is the
// x"91" result byte (0: the line was run).
uint8_t run_command_line(std::string_view line);

}  // namespace rt
