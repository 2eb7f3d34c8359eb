#include "small_disk.h"

#include <sys/mount.h>

namespace common::testing {

SmallDisk::SmallDisk(std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  if (mounted_) return;
  ::getrlimit(RLIMIT_FSIZE, &saved_limit_);
  rlimit limit = saved_limit_;
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &saved_xfsz_);
}

SmallDisk::~SmallDisk() {
  if (mounted_) {
    // Detached, so that it goes even while something still has it open.
    ::umount2(dir_.path().c_str(), MNT_DETACH);
    return;
  }
  ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
  ::sigaction(SIGXFSZ, &saved_xfsz_, nullptr);
}

}  // namespace common::testing
