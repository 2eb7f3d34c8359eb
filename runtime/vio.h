// The video calls of the PC's video interface that the cursor-shape module
// makes (configuration, mode and cursor type), as a small layer over the
// screen services. Each record is the byte layout that the call fills or
// reads, little-endian, with its length field first; the calls fill only as
// many bytes as the length field asks for.
#pragma once

#include <array>
#include <cstdint>

namespace rt::vio {

inline constexpr uint16_t kNoError = 0;
inline constexpr uint16_t kErrorMode = 355;           // a mode the screen cannot show
inline constexpr uint16_t kErrorInvalidParms = 421;   // a configuration that is not there
inline constexpr uint16_t kErrorInvalidHandle = 436;  // a video handle other than 0
inline constexpr uint16_t kErrorInvalidLength = 438;  // a length field too small for the call

inline constexpr uint16_t kConfigCurrent = 0;
inline constexpr uint16_t kConfigPrimary = 1;

// VIOCONFIGINFO: length, adapter type, display type, adapter memory size.
struct VioConfigInfo {
  std::array<uint8_t, 10> bytes{};
  uint16_t length() const;
  void set_length(uint16_t v);
  uint16_t adapter() const;
  uint16_t display() const;
  uint32_t memory_size() const;
  void set_memory_size(uint32_t v);
};

// VIOMODEINFO (the first 12 bytes): length, type, colour bits, columns,
// rows, horizontal and vertical resolution.
struct VioModeInfo {
  std::array<uint8_t, 12> bytes{};
  uint16_t length() const;
  void set_length(uint16_t v);
  uint8_t type() const;  // bit 0: not monochrome; bit 1: graphics
  uint8_t colour_bits() const;
  uint16_t columns() const;
  uint16_t rows() const;
  void set_rows(uint16_t v);
};

// VIOCURSORINFO: start line, end line, width, attribute (0xFFFF hidden).
struct VioCursorInfo {
  std::array<uint8_t, 8> bytes{};
  uint16_t start_line() const;
  uint16_t end_line() const;
  uint16_t width() const;
  uint16_t attribute() const;
  void set_start_line(uint16_t v);
  void set_end_line(uint16_t v);
  void set_attribute(uint16_t v);
};

uint16_t VioGetConfig(uint16_t config_id, VioConfigInfo& info, uint16_t handle);
uint16_t VioGetMode(VioModeInfo& info, uint16_t handle);
uint16_t VioSetMode(const VioModeInfo& info, uint16_t handle);
uint16_t VioGetCurType(VioCursorInfo& info, uint16_t handle);
uint16_t VioSetCurType(const VioCursorInfo& info, uint16_t handle);

}  // namespace rt::vio
