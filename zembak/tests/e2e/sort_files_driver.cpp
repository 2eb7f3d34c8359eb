// Runs one job through sort_files in a process of its own, so that a test can
// give it an environment (the drive table is read once per process):
//   sort_files_driver INPUTS OUTPUT CONTROL    -> exit code = status (max 255)
#include <cstdio>

#include "sort_engine.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  uint32_t count = 0;
  uint16_t status = 0;
  sort_files(argv[1], argv[2], argv[3], &count, &status);
  std::printf("%u\n", count);
  return status > 255 ? 255 : status;
}
