// ABSEARCH, the search-and-edit module, and the SearchEditBlock it works on.
//
// Callers enter the module by program-id "ABSEARCH" with one parameter, a
// 1004-byte SearchEditBlock. The block carries a two-letter function code
// ("RS" reset, "SS" search, "SA"/"RA" replace all, "SR" replace first, "DS"
// delete first, "DA" delete all, "IA" append, "IB" prepend, "PS" cut a
// piece), a text, a pattern and a replacement closed by a delimiter; the
// module answers with a two-letter status ("OK", "NF", "DE", "FS") and the
// output fields. RETURN-CODE is always 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "parameter_bytes.h"
#include "program_table.h"

namespace panels {

std::unique_ptr<rt::Module> make_absearch();

// One field of the block: where it starts and how wide it is.
struct BlockField {
  std::size_t offset;
  std::size_t width;
};
// One 16-bit number of the block and its byte order.
struct BlockNumber {
  std::size_t offset;
  bool msb_first;
};

// The SearchEditBlock, field by field. Offsets are 0-based; the text
// positions the module reports (match position, resume position) are 1-based.
namespace search_edit {
inline constexpr BlockField function_code{0, 2};
inline constexpr BlockField search_mode{2, 2};          // "  " or "FN"
inline constexpr BlockField delimiter{4, 1};            // ends pattern and replacement
inline constexpr BlockField pad_character{5, 1};        // the text's filler
inline constexpr BlockField multi_wildcard{6, 1};       // acts as "*"
inline constexpr BlockField single_wildcard{7, 1};      // set by RS, never consulted
inline constexpr BlockNumber text_length{8, false};     // machine order
inline constexpr BlockField pattern{10, 72};            // first 64 positions used
inline constexpr BlockField text{82, 256};
inline constexpr BlockField replacement{338, 72};       // first 64 positions used
inline constexpr BlockField text_copy{410, 256};
inline constexpr BlockField result{666, 256};
inline constexpr BlockNumber match_count{922, true};
inline constexpr BlockNumber match_position{924, true};
inline constexpr BlockNumber match_length{926, true};
inline constexpr BlockNumber resume_position{928, true};
inline constexpr BlockField matched_text{930, 72};
inline constexpr BlockField status{1002, 2};
inline constexpr std::size_t kBlockSize = 1004;
static_assert(status.offset + status.width == kBlockSize);

// Widths the module works with inside the fields.
inline constexpr std::size_t kTextWidth = 256;
inline constexpr std::size_t kPatternUsed = 64;
}  // namespace search_edit

// A caller's SearchEditBlock: owns the 1004 bytes (zero bytes at first, as a
// data item without initial value) and reads and writes them by field.
class SearchEditBlock {
 public:
  rt::Item item() { return rt::Item(bytes_); }
  std::array<uint8_t, search_edit::kBlockSize>& bytes() { return bytes_; }

  std::string_view field(BlockField f) const {
    return std::string_view(reinterpret_cast<const char*>(bytes_.data() + f.offset), f.width);
  }
  // Cut at the field's width, padded with spaces.
  void set_field(BlockField f, std::string_view value) {
    store_padded_text(std::span<uint8_t>(bytes_.data() + f.offset, f.width), value);
  }
  uint16_t number(BlockNumber n) const {
    return n.msb_first ? load_u16_msb_first(bytes_.data() + n.offset)
                       : load_u16_machine(bytes_.data() + n.offset);
  }
  void set_number(BlockNumber n, uint16_t value) {
    if (n.msb_first)
      store_u16_msb_first(bytes_.data() + n.offset, value);
    else
      store_u16_machine(bytes_.data() + n.offset, value);
  }

 private:
  std::array<uint8_t, search_edit::kBlockSize> bytes_{};
};

}  // namespace panels
