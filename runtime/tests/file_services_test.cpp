// The host's file services under the line-sequential file service: the
// errors they report where the host fails them.
#include "file_services.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

#include "answered_calls.h"
#include "small_disk.h"
#include "temp_dir.h"

namespace {

using common::testing::run_with_calls_answered;
using Mode = rt::FileServices::OpenMode;

rt::FileServices& host() { return rt::host_file_services(); }

TEST(HostFileServices, ADirectoryIsNoFileInAnyMode) {
  common::testing::TempDir dir;
  for (Mode mode : {Mode::read, Mode::create, Mode::read_write}) {
    EXPECT_EQ(host().open(dir.path().string(), mode), -EISDIR) << static_cast<int>(mode);
  }
}

TEST(HostFileServices, AFileThatCannotBeLookedAtGivesTheReasonWhy) {
  // The open succeeds, the look at what was opened fails: EIO, not the
  // -EISDIR (status 37, "may not be opened so") of a directory.
  common::testing::TempDir dir;
  const std::string name = dir.file("in.txt");
  common::testing::write_file(name, "ONE\r\n");
  const auto opened = run_with_calls_answered({SYS_fstat, SYS_newfstatat, SYS_statx}, EIO,
                                              [&] { return int64_t{host().open(name, Mode::read)}; });
  if (!opened) GTEST_SKIP() << "this host lets no process answer its own system calls";
  EXPECT_EQ(*opened, -EIO);
}

TEST(HostFileServices, AWriteThatTakesNothingIsNoRoom) {
  common::testing::TempDir dir;
  const int fd = host().open(dir.file("out.txt"), Mode::create);
  ASSERT_GE(fd, 0);
  const uint8_t line[] = {'A', '\r', '\n'};
  const auto written =
      run_with_calls_answered({SYS_write}, 0, [&] { return host().write(fd, std::span<const uint8_t>(line)); });
  host().close(fd);
  if (!written) GTEST_SKIP() << "this host lets no process answer its own system calls";
  EXPECT_EQ(*written, -ENOSPC);
}

TEST(HostFileServices, AFullDiskIsNoRoom) {
  common::testing::SmallDisk disk(64 * 1024);
  const int fd = host().open(disk.file("out.txt"), Mode::create);
  ASSERT_GE(fd, 0);
  const std::vector<uint8_t> bytes(256 * 1024, 'x');
  EXPECT_EQ(host().write(fd, bytes), disk.mounted() ? -ENOSPC : -EFBIG);
  host().close(fd);
}

}  // namespace
