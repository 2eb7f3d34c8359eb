// The engine's services on a POSIX host: what a write reports where the host
// fails it.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <cstdint>
#include <string>

#include "answered_calls.h"
#include "small_disk.h"
#include "system_services.h"
#include "temp_dir.h"

namespace engine {
namespace {

TEST(PosixServicesTest, AFullDiskGivesTheBytesItTook) {
  // The engine tells a failed write (nothing written) from a short one.
  common::testing::SmallDisk disk(64 * 1024);
  PosixSystemServices services;
  const FileHandle h = services.create(disk.file("out").c_str());
  ASSERT_GT(h, 0);
  const std::string bytes(256 * 1024, 'x');
  const int64_t written = services.write(h, bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_GT(written, 0);
  EXPECT_LT(written, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(services.write(h, bytes.data(), 1), -1);
  services.close(h);
}

TEST(PosixServicesTest, AWriteThatTakesNothingFails) {
  common::testing::TempDir dir;
  PosixSystemServices services;
  const FileHandle h = services.create(dir.file("out").c_str());
  ASSERT_GT(h, 0);
  const auto written =
      common::testing::run_with_calls_answered({SYS_write}, 0, [&] { return services.write(h, "abc", 3); });
  services.close(h);
  if (!written) GTEST_SKIP() << "this host lets no process answer its own system calls";
  EXPECT_EQ(*written, -1);
}

}  // namespace
}  // namespace engine
