// Reading a fuzz input as a structure: a few option bytes in front, then
// parts separated by one byte (kPartSeparator, ASCII RS), the last part
// taking the rest of the input whatever it holds. Reading past the end gives
// zero bytes and empty parts, so that every input means something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

inline constexpr char kPartSeparator = '\x1e';

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  uint8_t byte() {
    if (rest_.empty()) return 0;
    uint8_t b = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  uint16_t u16() {
    uint16_t low = byte();
    return static_cast<uint16_t>(low | (byte() << 8));
  }
  // Up to n bytes.
  std::string_view bytes(std::size_t n) {
    std::string_view taken = rest_.substr(0, n);
    rest_.remove_prefix(taken.size());
    return taken;
  }
  // The bytes up to the next separator (which is consumed), or all the rest.
  std::string_view part() {
    std::size_t at = rest_.find(kPartSeparator);
    std::string_view taken = rest_.substr(0, at);
    rest_.remove_prefix(at == std::string_view::npos ? rest_.size() : at + 1);
    return taken;
  }
  std::string_view rest() {
    std::string_view taken = rest_;
    rest_ = {};
    return taken;
  }
  bool empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace fuzz
