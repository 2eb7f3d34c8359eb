// The eleven target directories under the install root: their paths, the
// probe that finds which exist, and the creation of a missing one level by
// level. Every probe puts the current drive and directories back as they were.
#include "dravinst.h"

namespace installer {

// The drive is the current one; CBL_READ_DIR gives its directory without
// drive and leading backslash.
void Dravinst::save_current_directory(Area<57>& save, char drive) {
  put_padded(save, "");
  save[0] = drive;
  save[1] = ':';
  save[2] = '\\';
  uint8_t length[2] = {0, 53};  // most significant byte first
  rt_call("CBL_READ_DIR", {item_of(std::span(save).subspan(3, 53)), rt::item(length)});
}

void Dravinst::probe_location(std::span<const char> path, char& status, char found) {
  InstallerData& d = *d_;
  Area<30> probed;
  put_padded(probed, view(path));
  char drive = probed[0];
  if (set_drive(drive) == 0) {
    save_current_directory(d.location_save, drive);
    if (rt_call("CBL_CHANGE_DIR", {item_of(probed)}) == 0) status = found;
    rt_call("CBL_CHANGE_DIR", {item_of(d.location_save)});
  }
  set_drive(d.start_location[0]);
  rt_call("CBL_CHANGE_DIR", {item_of(d.start_location)});
}

void Dravinst::probe_directories() {
  InstallerData& d = *d_;
  const DirectoryLocation& target = d.parameters.target;
  const char drive[] = {target.drive, ':', '\\'};
  const std::string_view root(drive, 3);
  if (is_blank(target.directory)) {
    join_text(d.install_root, {TextPart::literal(root)});
  } else if (is_blank(target.subdirectory)) {
    join_text(d.install_root, {TextPart::literal(root), TextPart::variable(target.directory), TextPart::literal("\\")});
  } else {
    join_text(d.install_root, {TextPart::literal(root), TextPart::variable(target.directory), TextPart::literal("\\"),
                               TextPart::variable(target.subdirectory), TextPart::literal("\\")});
  }
  for (DirectoryEntry& entry : d.directories.entries) {
    entry.status = DIR_MISSING;
    join_text(entry.path, {TextPart::variable(d.install_root), TextPart::variable(entry.name)});
  }

  char target_drive = target.drive;
  if (set_drive(target_drive) == 0) {
    save_current_directory(d.location_save, target_drive);
    for (DirectoryEntry& entry : d.directories.entries)
      if (rt_call("CBL_CHANGE_DIR", {item_of(entry.path)}) == 0) entry.status = DIR_EXISTS;
    rt_call("CBL_CHANGE_DIR", {item_of(d.location_save)});
  }
  set_drive(d.start_location[0]);
  rt_call("CBL_CHANGE_DIR", {item_of(d.start_location)});
}

void Dravinst::create_directory(DirectoryLocation& work) {
  put_padded(work.path, "");
  work.path[0] = work.drive;
  work.path[1] = ':';
  std::size_t at = 2;
  // Appends "\" and the name up to its first space; the results of the
  // creations are not looked at: a level that exists fails to be made.
  auto create_level = [&](const Area<8>& name) {
    const std::string_view text = up_to_space(name);
    std::string part = "\\" + std::string(text);
    join_text(std::span(work.path).subspan(at), {TextPart::literal(part)});
    at = std::min(work.path.size(), at + part.size());
    rt_call("CBL_CREATE_DIR", {item_of(work.path)});
  };
  if (!is_blank(work.directory)) {
    create_level(work.directory);
    if (!is_blank(work.subdirectory)) create_level(work.subdirectory);
  }
  create_level(work.leaf);
  work.status = DIR_NOT_CREATED;
  probe_location(work.path, work.status, DIR_CREATED);
}

void Dravinst::create_directory_entry(int number) {
  InstallerData& d = *d_;
  DirectoryEntry& entry = d.directories.entry(number);
  DirectoryLocation& work = d.create_work;
  const DirectoryLocation& target = d.parameters.target;
  work.drive = target.drive;
  work.directory = target.directory;
  work.subdirectory = target.subdirectory;
  work.leaf = entry.name;
  create_directory(work);
  entry.status = work.status;
}

}  // namespace installer
