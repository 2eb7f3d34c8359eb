// The installer under test: a scratch directory with the install disk (drive
// A:), the install drive (C:) and the directory the installer starts in, the
// in-memory screen with a scripted keyboard, and a program table with the real
// DRAVINST module, whose steps a test calls one by one.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "dravinst.h"
#include "drives.h"
#include "scratch_dir.h"
#include "screen_memory.h"

namespace installer::testing {

using common::testing::read_file;
using common::testing::write_file;

class InstallerTest : public ::testing::Test {
 protected:
  InstallerTest() {
    std::filesystem::create_directories(disk);
    std::filesystem::create_directories(c + "/START");
    use_drives("A=" + disk + ";C=" + c);
    add_installer_modules(programs);
    rt::set_command_line("");
  }

  // A new drive table, started in C:\START.
  void use_drives(const std::string& setting) { rt::reset_drive_table(setting, c + "/START"); }

  // The program's object, loaded as the first CALL would load it, with its
  // file areas attached and its start location read.
  Dravinst& program() {
    auto* p = static_cast<Dravinst*>(programs.load(kProgramId));
    p->attach_file_areas();
    if (p->data().start_location[0] == ' ') p->read_start_location();
    return *p;
  }
  InstallerData& data() { return program().data(); }
  InstallParameters& parameters() { return program().parameters(); }

  // The keys the next steps read; every script must be read to its end.
  void keys(std::string_view script) { ASSERT_TRUE(screen.device().push_keys(script)) << script; }
  void expect_all_keys_read() {
    EXPECT_EQ(screen.device().keys_left(), 0u);
    EXPECT_FALSE(screen.device().script_overrun());
  }

  const rt::ScreenState& image() { return screen.device().image(); }
  std::string text_at(int row, int column, int length) { return image().row_text(row).substr(column - 1, length); }
  uint8_t attribute_at(int row, int column) { return image().attribute_at(row, column); }
  // The title part of the TitleLine as each key was read.
  std::vector<std::string> titles_at_keys() {
    std::vector<std::string> titles;
    for (const rt::ScreenState& s : screen.device().images_at_keys()) {
      std::string title = s.row_text(1).substr(0, 30);
      title.erase(title.find_last_not_of(' ') + 1);
      if (titles.empty() || titles.back() != title) titles.push_back(title);
    }
    return titles;
  }

  // A host program on the install disk or in a directory: a shell script.
  static void write_program(const std::string& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
  }

  template <std::size_t N>
  static std::string str(const Area<N>& area) {
    return std::string(area.begin(), area.end());
  }
  static std::string padded(std::string_view text, std::size_t width) { return padded_text(text, width); }

  rt::testing::ScratchDir dir;  // first, so that it is removed last
  std::string disk = dir.file("disk");
  std::string c = dir.file("c");
  rt::MemoryScreenScope screen;
  rt::ProgramTable programs;
};

}  // namespace installer::testing
