// The whole write: what it does with each answer a write(2) can give.
#include "whole_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "small_disk.h"

namespace {

using common::WholeWrite;
using common::write_whole;

// One answer of the scripted write: bytes taken, or -1 with an errno.
struct Answer {
  ssize_t taken;
  int error = 0;
};

std::vector<Answer> script;
std::size_t answered = 0;
std::string file;  // what the scripted file took

// Takes what the next answer says (no more than it was offered); past the end
// of the script it takes everything.
ssize_t scripted_write(int, const void* data, std::size_t size) {
  const Answer a = answered < script.size() ? script[answered] : Answer{static_cast<ssize_t>(size)};
  ++answered;
  if (a.taken < 0) {
    errno = a.error;
    return -1;
  }
  const std::size_t n = std::min(size, static_cast<std::size_t>(a.taken));
  file.append(static_cast<const char*>(data), n);
  return static_cast<ssize_t>(n);
}

TEST(WholeWrite, EachAnswerOfTheSystem) {
  const std::string data = "0123456789";
  struct Case {
    const char* what;
    std::vector<Answer> answers;
    std::size_t written;
    int error;
    std::size_t calls;
  } cases[] = {
      {"at once", {{10}}, 10, 0, 1},
      {"short writes go on", {{3}, {3}, {4}}, 10, 0, 3},
      {"an interrupted write is made again", {{-1, EINTR}, {-1, EINTR}, {4}, {-1, EINTR}, {6}}, 10, 0, 5},
      {"a write that takes nothing ends it", {{0}}, 0, ENOSPC, 1},
      {"so it does after a short one", {{4}, {0}}, 4, ENOSPC, 2},
      {"a failure ends it", {{-1, EIO}}, 0, EIO, 1},
      {"a short write and then a full disk", {{7}, {-1, ENOSPC}}, 7, ENOSPC, 2},
      {"an interrupted write and then a failure", {{2}, {-1, EINTR}, {-1, EFBIG}}, 2, EFBIG, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script = c.answers;
    answered = 0;
    file.clear();
    errno = 0;
    const WholeWrite result = write_whole(7, data.data(), data.size(), scripted_write);
    EXPECT_EQ(result.written, c.written);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.complete(), c.error == 0);
    EXPECT_EQ(answered, c.calls);  // nothing is written after a failure
    EXPECT_EQ(file, data.substr(0, c.written));
    if (c.error != 0) {
      EXPECT_EQ(errno, c.error);
    }
  }
}

TEST(WholeWrite, NothingToWriteCallsNoWrite) {
  script.clear();
  answered = 0;
  const WholeWrite result = write_whole(7, "", 0, scripted_write);
  EXPECT_TRUE(result.complete());
  EXPECT_EQ(result.written, 0u);
  EXPECT_EQ(answered, 0u);
}

TEST(WholeWrite, AFullDiskTakesWhatFitsAndSaysWhy) {
  common::testing::SmallDisk disk(64 * 1024);
  const int fd = ::open(disk.file("full").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string data(256 * 1024, 'x');
  const WholeWrite result = write_whole(fd, data.data(), data.size());
  ::close(fd);
  EXPECT_EQ(result.error, disk.mounted() ? ENOSPC : EFBIG);
  EXPECT_GT(result.written, 0u);
  EXPECT_LT(result.written, data.size());
}

}  // namespace
