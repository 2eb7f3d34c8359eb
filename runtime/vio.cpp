// The video calls over the screen services.
#include "vio.h"

#include "byte_order.h"
#include "screen.h"

namespace rt::vio {

namespace {

using common::load_u16_le;
using common::load_u32_le;
using common::store_u16_le;
using common::store_u32_le;

// The cell height of the adapter's text mode, which its cursor lines count in.
uint16_t cell_height(uint16_t adapter_type) {
  // Adapters not named here get 16 lines, so 25 rows make 400 lines; with the EGA's 14 they make
  // 350.
  if (adapter_type == adapter::kEga) return 14;
  if (adapter_type == adapter::kCga || adapter_type == adapter::kMonochrome) return 8;
  return 16;
}

}  // namespace

// The fields are read and written by byte offset, which keeps the layout free of padding and of
// the host's byte order. The four-byte memory size starts at offset 6, where a plain struct would
// normally insert padding.
uint16_t VioConfigInfo::length() const { return load_u16_le(&bytes[0]); }
void VioConfigInfo::set_length(uint16_t v) { store_u16_le(&bytes[0], v); }
uint16_t VioConfigInfo::adapter() const { return load_u16_le(&bytes[2]); }
uint16_t VioConfigInfo::display() const { return load_u16_le(&bytes[4]); }
uint32_t VioConfigInfo::memory_size() const { return load_u32_le(&bytes[6]); }
void VioConfigInfo::set_memory_size(uint32_t v) { store_u32_le(&bytes[6], v); }

uint16_t VioModeInfo::length() const { return load_u16_le(&bytes[0]); }
void VioModeInfo::set_length(uint16_t v) { store_u16_le(&bytes[0], v); }
uint8_t VioModeInfo::type() const { return bytes[2]; }
uint8_t VioModeInfo::colour_bits() const { return bytes[3]; }
uint16_t VioModeInfo::columns() const { return load_u16_le(&bytes[4]); }
uint16_t VioModeInfo::rows() const { return load_u16_le(&bytes[6]); }
void VioModeInfo::set_rows(uint16_t v) { store_u16_le(&bytes[6], v); }

// This record has no length field: the start line is at offset 0, and the four values fill all
// eight bytes.
uint16_t VioCursorInfo::start_line() const { return load_u16_le(&bytes[0]); }
uint16_t VioCursorInfo::end_line() const { return load_u16_le(&bytes[2]); }
uint16_t VioCursorInfo::width() const { return load_u16_le(&bytes[4]); }
uint16_t VioCursorInfo::attribute() const { return load_u16_le(&bytes[6]); }
void VioCursorInfo::set_start_line(uint16_t v) { store_u16_le(&bytes[0], v); }
void VioCursorInfo::set_end_line(uint16_t v) { store_u16_le(&bytes[2], v); }
void VioCursorInfo::set_attribute(uint16_t v) { store_u16_le(&bytes[6], v); }

uint16_t VioGetConfig(uint16_t config_id, VioConfigInfo& info, uint16_t handle) {
  if (handle != 0) return kErrorInvalidHandle;
  if (config_id != kConfigCurrent && config_id != kConfigPrimary) return kErrorInvalidParms;
  uint16_t length = info.length();
  // Four bytes are the least that hold the length and the adapter type. Later fields are written
  // only when the length covers them whole: 5 gives the adapter alone, 6 adds the display and 10
  // the memory size. The current and the primary configuration get the same answer.
  if (length < 4) return kErrorInvalidLength;
  VideoConfig config = screen().video_config();
  store_u16_le(&info.bytes[2], config.adapter);
  if (length >= 6) store_u16_le(&info.bytes[4], config.display);
  if (length >= 10) info.set_memory_size(config.memory_size);
  return kNoError;
}

uint16_t VioGetMode(VioModeInfo& info, uint16_t handle) {
  if (handle != 0) return kErrorInvalidHandle;
  uint16_t length = info.length();
  // Three bytes hold the length and the type. As in VioGetConfig, a field that the length only
  // partly covers is left as it was.
  if (length < 3) return kErrorInvalidLength;
  ScreenServices& s = screen();
  uint16_t adapter_type = s.video_config().adapter;
  uint16_t rows = static_cast<uint16_t>(s.rows());
  uint8_t* b = info.bytes.data();
  b[2] = adapter_type == adapter::kMonochrome ? 0 : 1;  // text mode, colour unless monochrome
  if (length >= 4) b[3] = adapter_type == adapter::kMonochrome ? 0 : 4;
  if (length >= 6) store_u16_le(b + 4, kScreenColumns);
  if (length >= 8) store_u16_le(b + 6, rows);
  if (length >= 10) store_u16_le(b + 8, 720);
  // The vertical resolution follows the current row count: 43 rows of 16 lines give 688. The
  // horizontal one above is the same for every adapter.
  if (length >= 12) store_u16_le(b + 10, static_cast<uint16_t>(rows * cell_height(adapter_type)));
  return kNoError;
}

uint16_t VioSetMode(const VioModeInfo& info, uint16_t handle) {
  if (handle != 0) return kErrorInvalidHandle;
  // The rows end at byte 8, so a shorter record cannot name a row count.
  if (info.length() < 8) return kErrorInvalidLength;
  // Graphics modes and other widths are refused before the screen is touched. The colour bits and
  // resolutions are not looked at; set_rows then decides whether the row count can be shown.
  if ((info.type() & 0x02) != 0 || info.columns() != kScreenColumns) return kErrorMode;
  return screen().set_rows(info.rows()) ? kNoError : kErrorMode;
}

uint16_t VioGetCurType(VioCursorInfo& info, uint16_t handle) {
  if (handle != 0) return kErrorInvalidHandle;
  // With no length field to check, the whole record is always filled.
  const CursorShape& shape = screen().cursor_shape();
  info.set_start_line(shape.start_line);
  info.set_end_line(shape.end_line);
  store_u16_le(&info.bytes[4], shape.width);
  info.set_attribute(shape.attribute);
  return kNoError;
}

uint16_t VioSetCurType(const VioCursorInfo& info, uint16_t handle) {
  if (handle != 0) return kErrorInvalidHandle;
  // All four values are replaced together, so a caller that wants to change one should first fill
  // the record with VioGetCurType.
  screen().set_cursor_shape(CursorShape{info.start_line(), info.end_line(), info.width(), info.attribute()});
  return kNoError;
}

}  // namespace rt::vio
