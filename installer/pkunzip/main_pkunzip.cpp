// PKUNZIP: the unpack tool of the distribution disks (unzip.h).
#include <cstdio>

#include "unzip.h"

int main(int argc, char** argv) {
  pkunzip::remove_temporary_file_on_signals();
  const int result = pkunzip::run_pkunzip(argc - 1, argv + 1, stdout);
  std::fflush(stdout);
  return result;
}
