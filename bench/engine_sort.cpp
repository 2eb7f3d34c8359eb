// A small driver over the engine's sort_files entry for the benchmark:
//
//   bench_engine_sort INPUTS OUTPUT CONTROL
//
// prints the record count and exits with the engine status (255 at most).
#include <cstdio>

#include "sort_engine.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INPUTS OUTPUT CONTROL\n", argv[0]);
    return 2;
  }
  uint32_t count = 0;
  uint16_t status = 0;
  sort_files(argv[1], argv[2], argv[3], &count, &status);
  std::printf("records=%u status=%u\n", count, status);
  return status > 255 ? 255 : status;
}
