// The library routines PC_... and CBL_... over the drive table.
#include "library_routines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "byte_order.h"
#include "drives.h"

namespace rt {

namespace {

// A parameter the caller left out becomes an empty item, so the routines handle omitted and empty
// parameters in one way, by testing the size.
Item param(Params params, std::size_t index) { return index < params.size() ? params[index] : Item(); }

// These adapters give the routines the one signature that the table needs, picking the parameters
// out by position.
int by_name_pc_read_drive(Params p) { return pc_read_drive(param(p, 0)); }
int by_name_pc_set_drive(Params p) { return pc_set_drive(param(p, 0)); }
int by_name_cbl_read_dir(Params p) {
  Item length = param(p, 1);
  // The length is stored high byte first: 00 40 is 64. A missing or one-byte length counts as 0,
  // which leaves no room for the directory.
  return cbl_read_dir(param(p, 0), length.size() >= 2 ? common::load_u16_be(length.data()) : 0);
}
int by_name_cbl_change_dir(Params p) { return cbl_change_dir(param(p, 0)); }
int by_name_cbl_create_dir(Params p) { return cbl_create_dir(param(p, 0)); }
int by_name_cbl_check_file_exist(Params p) { return cbl_check_file_exist(param(p, 0), param(p, 1)); }
int by_name_cbl_delete_file(Params p) { return cbl_delete_file(param(p, 0)); }
int by_name_cbl_toupper(Params p) {
  Item text = param(p, 0);
  Item length = param(p, 1);
  // Unlike CBL_READ_DIR, this length is low byte first: 05 00 00 00 is 5. Without four bytes of
  // length the whole text is converted.
  return cbl_toupper(text, length.size() >= 4 ? common::load_u32_le(length.data())
                                              : static_cast<uint32_t>(text.size()));
}
int by_name_cbl_get_os_info(Params p) { return cbl_get_os_info(param(p, 0)); }

// Names here must be in upper case, as find_library_routine folds the caller's name before
// comparing.
struct NamedRoutine {
  std::string_view name;
  LibraryRoutine routine;
};

constexpr NamedRoutine kRoutines[] = {
    {"PC_READ_DRIVE", by_name_pc_read_drive},
    {"PC_SET_DRIVE", by_name_pc_set_drive},
    {"CBL_READ_DIR", by_name_cbl_read_dir},
    {"CBL_CHANGE_DIR", by_name_cbl_change_dir},
    {"CBL_CREATE_DIR", by_name_cbl_create_dir},
    {"CBL_CHECK_FILE_EXIST", by_name_cbl_check_file_exist},
    {"CBL_DELETE_FILE", by_name_cbl_delete_file},
    {"CBL_TOUPPER", by_name_cbl_toupper},
    {"CBL_GET_OS_INFO", by_name_cbl_get_os_info},
};

// The callers below turn an empty path into 35 before they make a system call.
std::string host_name(Item name) { return drive_table().host_path(item_text(name)); }

// Read at every call, so that a test can switch it for one program run.
bool reports_os2() {
  const char* setting = std::getenv(kOsSetting);
  if (setting == nullptr) return false;
  return same_ignoring_case(setting, "OS2");
}

}  // namespace

// Returns a copy, so later changes to the item don't affect it. An item that is empty or starts
// with a blank gives an empty string.
std::string item_text(std::span<const uint8_t> item) {
  std::string text;
  for (uint8_t c : item) {
    if (c == ' ' || c == '\0') break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

// Stopping at the first blank lets a space-padded program name match: "cbl_toupper  " finds
// CBL_TOUPPER. Only a-z are folded, whatever the locale.
LibraryRoutine find_library_routine(std::string_view name) {
  std::string upper;
  for (char c : name) {
    if (c == ' ' || c == '\0') break;
    upper.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
  }
  for (const NamedRoutine& r : kRoutines)
    if (r.name == upper) return r.routine;
  return nullptr;
}

// An empty item still gives 0, with nothing written.
int pc_read_drive(Item drive) {
  if (!drive.empty()) drive[0] = static_cast<uint8_t>(drive_table().current_drive());
  return 0;
}

int pc_set_drive(Item drive) {
  if (drive.empty()) return 1;
  return drive_table().set_drive(static_cast<char>(drive[0]));
}

// When the directory doesn't fit, its beginning is still delivered along with the 30. With length
// 5, "KORAX\ISPF" leaves "KORAX" in the area.
int cbl_read_dir(Item name, uint16_t length) {
  // first() must not be asked for more than the item holds, so a larger length is cut to the
  // item's size.
  Item area = name.first(std::min<std::size_t>(length, name.size()));
  std::string dir = drive_table().current_directory(drive_table().current_drive());
  // Blanks go in first and the name over them, which leaves the padding behind a short name.
  std::fill(area.begin(), area.end(), ' ');
  std::copy_n(dir.begin(), std::min(dir.size(), area.size()), area.begin());
  return dir.size() > area.size() ? 30 : 0;
}

int cbl_change_dir(Item name) { return drive_table().change_dir(item_text(name)); }

int cbl_create_dir(Item name) {
  std::string path = host_name(name);
  if (path.empty()) return 35;
  // The umask reduces the mode 0777. A missing parent directory makes mkdir fail, since it creates
  // one level only.
  return mkdir(path.c_str(), 0777) == 0 ? 0 : host_error_code(errno);
}

// A directory counts as existing too, because stat succeeds on it. Details shorter than 16 bytes
// are left untouched and the result is still 0.
int cbl_check_file_exist(Item name, Item details) {
  std::string path = host_name(name);
  struct stat st;
  if (path.empty()) return 35;
  if (stat(path.c_str(), &st) != 0) return host_error_code(errno);
  if (details.size() >= 16) {
    uint64_t size = static_cast<uint64_t>(st.st_size);
    // The 64-bit size goes out as two halves, the upper first: 5,000,000,000 bytes is stored as 1,
    // then 0x2A05F200.
    common::store_u32_be(details.data(), static_cast<uint32_t>(size >> 32));
    common::store_u32_be(details.data() + 4, static_cast<uint32_t>(size));
    std::tm when{};
    localtime_r(&st.st_mtime, &when);
    details[8] = static_cast<uint8_t>(when.tm_mday);
    // struct tm counts months from 0 and years from 1900, hence the two additions.
    details[9] = static_cast<uint8_t>(when.tm_mon + 1);
    common::store_u16_be(details.data() + 10, static_cast<uint16_t>(when.tm_year + 1900));
    details[12] = static_cast<uint8_t>(when.tm_hour);
    details[13] = static_cast<uint8_t>(when.tm_min);
    details[14] = static_cast<uint8_t>(when.tm_sec);
    // Ten million nanoseconds make a hundredth, so the result lies in 0 to 99: 250,000,000 gives
    // 25.
    details[15] = static_cast<uint8_t>(st.st_mtim.tv_nsec / 10000000);
  }
  return 0;
}

int cbl_delete_file(Item name) {
  std::string path = host_name(name);
  if (path.empty()) return 35;
  return unlink(path.c_str()) == 0 ? 0 : host_error_code(errno);
}

// A length beyond the item is cut to its size. Bytes outside a-z, accented letters included, stay
// as they are.
int cbl_toupper(Item text, uint32_t length) {
  for (uint8_t& c : text.first(std::min<std::size_t>(length, text.size())))
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
  return 0;
}

int cbl_get_os_info(Item block) {
  if (block.size() < 3) return 30;
  // The length field counts itself, so 3 is the least that reaches the type byte. With 8 in a
  // 20-byte block, bytes 2 to 7 are cleared and the rest is kept.
  std::size_t length = std::min<std::size_t>(common::load_u16_be(block.data()), block.size());
  if (length < 3) return 30;
  // Must come before the type is stored, as byte 2 lies in the cleared range.
  std::fill(block.begin() + 2, block.begin() + static_cast<std::ptrdiff_t>(length), uint8_t{0});
  block[2] = reports_os2() ? kOsTypeOs2Protected : kOsTypeDos;
  return 0;
}

}  // namespace rt
