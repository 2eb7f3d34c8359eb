// Makes reproducible benchmark input: TXT records of 100 bytes (98 data bytes
// and CR LF), each starting with a random 10-byte key, from a seed.
//
//   bench_make_data RECORDS SEED OUTPUT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// splitmix64: small, fast and the same on every machine.
uint64_t next(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s RECORDS SEED OUTPUT\n", argv[0]);
    return 2;
  }
  const uint64_t records = std::strtoull(argv[1], nullptr, 10);
  uint64_t state = std::strtoull(argv[2], nullptr, 10);
  FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  static const char kKeyChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::vector<char> buffer;
  buffer.reserve(100 * 10000);
  char record[100];
  for (uint64_t i = 0; i < records; ++i) {
    uint64_t r = next(state);
    for (int k = 0; k < 10; ++k) {
      record[k] = kKeyChars[r % 36];
      r /= 36;
      if (k == 5) r = next(state);
    }
    // The rest of the record: the record number and a fixed filler.
    std::memset(record + 10, ' ', 88);
    uint64_t n = i + 1;
    for (int k = 22; k >= 11; --k, n /= 10) record[k] = static_cast<char>('0' + n % 10);
    std::memcpy(record + 24, "payload", 7);
    record[98] = '\r';
    record[99] = '\n';
    buffer.insert(buffer.end(), record, record + 100);
    if (buffer.size() >= 100 * 10000) {
      std::fwrite(buffer.data(), 1, buffer.size(), out);
      buffer.clear();
    }
  }
  std::fwrite(buffer.data(), 1, buffer.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}
