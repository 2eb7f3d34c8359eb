// The drive table, DOS path mapping and the case rule.
#include "drives.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace rt {

namespace {

// Turns DOS names into host paths and keeps a current directory for each drive letter. A name is
// split into a letter and components (locate), the components are fitted to the entries on disk
// (resolve_case), and join puts them behind the drive's root. One table serves the process and is
// built on first use. Changing the current drive or its directory also moves the host process,
// since relative host names count from there.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_separator(char c) { return c == '\\' || c == '/'; }

bool has_drive_prefix(std::string_view name) { return name.size() >= 2 && is_letter(name[0]) && name[1] == ':'; }

// An empty dir stands for the current directory and adds no slash; "/" is handled apart so that
// the result is "/a" and not "//a".
std::string child(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

std::string current_host_directory() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::current_path(ec);
  return ec ? std::string("/") : p.string();
}

// A host directory made absolute (from base), normal and without symbolic
// links where it exists, without a trailing slash.
std::string absolute_directory(const std::string& dir, const std::string& base) {
  std::filesystem::path p(dir);
  if (p.is_relative()) p = std::filesystem::path(base) / p;
  std::error_code ec;
  // weakly_canonical resolves links in the part that exists and accepts a missing remainder; if it
  // fails, the path is only normalized as text.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(p, ec);
  std::string text = (ec ? p.lexically_normal() : canonical).string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The components of a host path ("a//b/" has a and b).
std::vector<std::string> split_host_path(std::string_view path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) components.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

// Whether path lies in root (or is root); rest receives the components below.
bool inside(const std::string& root, const std::string& path, std::vector<std::string>& rest) {
  std::string_view tail;
  if (root == "/") {
    if (path.empty() || path[0] != '/') return false;
    tail = std::string_view(path).substr(1);
  } else {
    if (path.compare(0, root.size(), root) != 0) return false;
    tail = std::string_view(path).substr(root.size());
    // The match must end at a component border: "/srv/korax2" begins with "/srv/korax" but does
    // not lie in it.
    if (!tail.empty() && tail[0] != '/') return false;
  }
  rest = split_host_path(tail);
  return true;
}

// Applies a DOS path's components to base: "." stays, ".." goes up but never
// above the root.
void apply_dos_path(std::vector<std::string>& components, std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      // With nothing left to pop, ".." has no effect, which keeps the path at the root. Applied to
      // KORAX, ISPF the path "..\X" gives KORAX, X.
      if (!components.empty()) components.pop_back();
    } else if (!part.empty() && part != ".") {
      components.emplace_back(part);
    }
    start = end + 1;
  }
}

// The one entry of dir whose name matches name ignoring case, or "".
std::string unique_match(const std::string& dir, const std::string& name) {
  // The deleter closes the directory on every return; a failed opendir gives null, for which no
  // deleter runs.
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opendir(dir.empty() ? "." : dir.c_str()), closedir);
  if (!handle) return {};
  std::string found;
  int matches = 0;
  while (dirent* entry = readdir(handle.get())) {
    std::string_view entry_name(entry->d_name);
    if (entry_name == "." || entry_name == "..") continue;
    if (same_ignoring_case(entry_name, name)) {
      found.assign(entry_name);
      ++matches;
    }
  }
  // Two entries such as Data and DATA are ambiguous and give "", just as no match does, so the
  // caller keeps the name as written.
  return matches == 1 ? found : std::string();
}

// The case rule over components below dir ("" for the current directory).
std::vector<std::string> resolve_case(std::string dir, const std::vector<std::string>& components) {
  std::vector<std::string> resolved;
  bool matching = true;
  for (const std::string& component : components) {
    std::string name = component;
    if (matching) {
      struct stat st;
      // The exact name is tried first and wins over other spellings. lstat looks at the entry
      // itself, so a symbolic link counts as present even when its target is missing.
      if (lstat(child(dir, component).c_str(), &st) != 0) {
        std::string found = unique_match(dir, component);
        // Below a component that exists in no case nothing exists either.
        if (found.empty())
          matching = false;
        else
          name = found;
      }
    }
    // dir grows by the name found on disk, not the one asked for, so the next component is looked
    // up in the directory that really exists.
    dir = child(dir, name);
    resolved.push_back(std::move(name));
  }
  return resolved;
}

// The table sits behind a pointer so that it can be made on first use and replaced as a whole.
std::unique_ptr<DriveTable>& process_table() {
  static std::unique_ptr<DriveTable> table;
  return table;
}

}  // namespace

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string match_case(const std::string& path) {
  struct stat st;
  // A path that exists as written comes back untouched, doubled slashes included; only one that is
  // not found is rebuilt component by component.
  if (path.empty() || lstat(path.c_str(), &st) == 0) return path;
  std::string result = path[0] == '/' ? "/" : "";
  // resolve_case runs once, before the loop starts to extend result, so it still receives the
  // starting directory: "/" or, for a relative path, "".
  for (const std::string& name : resolve_case(result, split_host_path(path))) result = child(result, name);
  return result;
}

int host_error_code(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return 35;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 37;
    default:
      return 30;
  }
}

DriveTable::DriveTable(std::string_view setting, const std::string& start_dir) {
  std::string start = absolute_directory(start_dir, current_host_directory());
  std::size_t pos = 0;
  bool any = false;
  while (pos <= setting.size()) {
    std::size_t end = setting.find(';', pos);
    if (end == std::string_view::npos) end = setting.size();
    std::string_view entry = setting.substr(pos, end - pos);
    // pos moves on before the entry is judged, because the continue below skips a bad entry. After
    // the last entry pos is one past the size, which ends the loop.
    pos = end + 1;
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    if (entry.size() < 3 || !is_letter(entry[0]) || entry[1] != '=') continue;
    // A letter given twice keeps the later directory.
    Drive& drive = drives_[upper(entry[0]) - 'A'];
    drive.defined = true;
    drive.root = absolute_directory(std::string(entry.substr(2)), start);
    any = true;
  }
  if (!any) {
    drives_['C' - 'A'].defined = true;
    drives_['C' - 'A'].root = start;
  }

  // The drive that holds the start directory is current, in that directory.
  std::vector<std::string> rest;
  // start went through absolute_directory just as the roots did, so they can be compared as text.
  // With C=/srv and a start in /srv/korax/data, C: becomes current with korax, data as its
  // directory.
  int holder = drive_holding(start, rest);
  if (holder >= 0) {
    current_ = static_cast<char>('A' + holder);
    drives_[holder].current = rest;
  } else {
    current_ = 'C';
    for (int i = 0; i < 26 && !is_drive('C'); ++i)
      if (drives_[i].defined) {
        current_ = static_cast<char>('A' + i);
        break;
      }
  }
}

bool DriveTable::is_drive(char letter) const {
  return is_letter(letter) && drives_[upper(letter) - 'A'].defined;
}

std::string DriveTable::join(const Drive& drive, const std::vector<std::string>& components) const {
  std::string path = drive.root;
  for (const std::string& name : components) path = child(path, name);
  return path;
}

int DriveTable::set_drive(char letter) {
  if (!is_drive(letter)) return 1;
  const Drive& drive = drives_[upper(letter) - 'A'];
  // The host directory changes before current_ does, so a failed chdir leaves the old drive
  // current.
  if (chdir(join(drive, drive.current).c_str()) != 0) return host_error_code(errno);
  current_ = upper(letter);
  return 0;
}

std::string DriveTable::current_directory(char letter) const {
  std::string text;
  if (!is_drive(letter)) return text;
  for (const std::string& name : drives_[upper(letter) - 'A'].current) {
    if (!text.empty()) text.push_back('\\');
    text += name;
  }
  return text;
}

// On success letter is upper case, whichever branch set it; callers rely on this when they index
// drives_ with letter - 'A'.
bool DriveTable::locate(std::string_view path, char& letter, std::vector<std::string>& components) const {
  if (has_drive_prefix(path) || path.find('\\') != std::string_view::npos) {
    letter = current_;
    if (has_drive_prefix(path)) {
      letter = upper(path[0]);
      path.remove_prefix(2);
    }
    if (!is_drive(letter)) return false;
    components.clear();
    // "D:" and "D:X" begin at D:'s own current directory; "D:\X" begins with an empty list, which
    // is the root.
    if (path.empty() || !is_separator(path[0])) components = drives_[letter - 'A'].current;
    apply_dos_path(components, path);
    return true;
  }
  // A host path counts by the drive whose directory holds it.
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(current_host_directory()) / p;
  std::string host = p.lexically_normal().string();
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  int holder = drive_holding(host, components);
  if (holder < 0) return false;
  letter = static_cast<char>('A' + holder);
  return true;
}

int DriveTable::drive_holding(const std::string& host, std::vector<std::string>& rest) const {
  int holder = -1;
  for (int i = 0; i < 26; ++i) {
    std::vector<std::string> below;
    const Drive& drive = drives_[i];
    // The innermost drive directory wins when drives nest.
    if (drive.defined && inside(drive.root, host, below) &&
        (holder < 0 || drive.root.size() > drives_[holder].root.size())) {
      // With roots /srv and /srv/korax, the path /srv/korax/data goes to the second drive with
      // data as rest. Of two drives with the same root the lower letter stays, since only a longer
      // root replaces a holder.
      holder = i;
      rest = std::move(below);
    }
  }
  return holder;
}

int DriveTable::change_dir(std::string_view path) {
  char letter = current_;
  std::vector<std::string> components;
  if (path.empty() || !locate(path, letter, components)) return 35;
  Drive& drive = drives_[letter - 'A'];
  std::vector<std::string> resolved = resolve_case(drive.root, components);
  std::string host = join(drive, resolved);
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return host_error_code(errno);
  if (!S_ISDIR(st.st_mode)) return 35;
  // Only the current drive moves the process; for another drive the directory is just recorded,
  // and set_drive enters it later.
  if (letter == current_ && chdir(host.c_str()) != 0) return host_error_code(errno);
  // Recorded last, so each failure above leaves the drive's directory as it was.
  drive.current = std::move(resolved);
  return 0;
}

std::string DriveTable::host_path(std::string_view name, bool /*creating*/) const {
  if (name.empty()) return {};
  // A host name such as "data/in.txt" gets the case rule alone, without the drive table; when
  // relative, it counts from the process's directory.
  if (!has_drive_prefix(name) && name.find('\\') == std::string_view::npos) return match_case(std::string(name));
  char letter = current_;
  std::vector<std::string> components;
  if (!locate(name, letter, components)) return {};
  const Drive& drive = drives_[letter - 'A'];
  return join(drive, resolve_case(drive.root, components));
}

DriveTable& drive_table() {
  if (!process_table()) reset_drive_table();
  return *process_table();
}

void reset_drive_table() {
  const char* setting = std::getenv("KORAX_DRIVES");
  reset_drive_table(setting != nullptr ? setting : "", current_host_directory());
}

void reset_drive_table(std::string_view setting, const std::string& start_dir) {
  // The old table is destroyed here, so a reference taken earlier from drive_table() must not be
  // used afterwards.
  process_table() = std::make_unique<DriveTable>(setting, start_dir);
}

std::string resolve_name(std::string_view name, bool creating) { return drive_table().host_path(name, creating); }

}  // namespace rt
