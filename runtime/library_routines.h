// The run time's library routines, called by name (CALL "CBL_CHANGE_DIR"
// USING ...) through the program table, which puts their result in
// RETURN-CODE; they are also plain functions for C++ callers.
//
// Names are items: the text ends at the first space or NUL byte. Drives and
// paths go through the drive table (drives.h). Results: 0 for success;
// otherwise 35 (no such file, directory or drive), 37 (not permitted) or 30
// (any other failure), and 1 from PC_SET_DRIVE for a letter that is no drive.
//
// Parameters, by reference:
//   PC_READ_DRIVE        drive (1 character): receives the current drive letter
//   PC_SET_DRIVE         drive (1 character, either case)
//   CBL_READ_DIR         name, length (2 bytes, most significant first): the
//                        current directory of the current drive without drive
//                        and leading "\" ("KORAX\ISPF"), space-padded to length
//                        (and at most the item); 30 when it had to be cut
//   CBL_CHANGE_DIR       name: the directory becomes the current one of its drive
//   CBL_CREATE_DIR       name: one new directory
//   CBL_CHECK_FILE_EXIST name [, details (16 bytes): size (8 bytes, most
//                        significant first), day, month, year (2 bytes, most
//                        significant first), hours, minutes, seconds,
//                        hundredths of the last change]; 0: it exists
//   CBL_DELETE_FILE      name: a file (not a directory)
//   CBL_TOUPPER          text [, length (4 bytes, machine order)]: a-z become
//                        A-Z in the first length characters (the whole item
//                        without a length)
//   CBL_GET_OS_INFO      block: length (2 bytes, most significant first), then
//                        the OS type and the rest of the block, which is
//                        cleared. The OS type is 1: the system runs here as in
//                        its DOS build. With the environment variable
//                        KORAX_OS set to "OS2" (either case) it is 0, as the
//                        run time reports OS/2 protected mode, so that the
//                        programs' OS/2 behaviour can be used:
//                          KORAX_OS=OS2 build/bin/dravinst
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "program_table.h"

namespace rt {

using LibraryRoutine = int (*)(Params params);

// The routine of that name (any case, up to the first space), or null.
LibraryRoutine find_library_routine(std::string_view name);

// The text of a name item: up to its first space or NUL byte.
std::string item_text(std::span<const uint8_t> item);

int pc_read_drive(Item drive);
int pc_set_drive(Item drive);
int cbl_read_dir(Item name, uint16_t length);
int cbl_change_dir(Item name);
int cbl_create_dir(Item name);
int cbl_check_file_exist(Item name, Item details = {});
int cbl_delete_file(Item name);
int cbl_toupper(Item text, uint32_t length);
int cbl_get_os_info(Item block);

inline constexpr uint8_t kOsTypeDos = 1;
inline constexpr uint8_t kOsTypeOs2Protected = 0;

// The environment variable that makes CBL_GET_OS_INFO report OS/2.
inline constexpr const char* kOsSetting = "KORAX_OS";

}  // namespace rt
