// QXCURSOR: sets the cursor shape for insert or overtype mode by the display
// adapter, through the video calls.
#include "qxcursor.h"

#include "byte_order.h"
#include "screen.h"
#include "vio.h"

namespace panels {

namespace {

using namespace rt::vio;

class Qxcursor : public rt::Module {
 public:
  int entry(rt::Params params) override {
    // Compared exactly: only an upper-case "I" is insert mode.
    bool insert = !params.empty() && !params[0].empty() && params[0][0] == 'I';
    if (params.size() >= 2 && params[1].size() >= 2) common::store_u16_le(params[1].data(), 0);

    VioConfigInfo config;
    config.set_length(10);
    config.set_memory_size(0);
    uint16_t result = VioGetConfig(kConfigCurrent, config, 0);
    VioModeInfo mode;
    mode.set_length(12);
    result = VioGetMode(mode, 0);
    VioCursorInfo cursor;
    result = VioGetCurType(cursor, 0);

    // A configuration that leaves the memory size unreported is taken for an EGA.
    uint16_t adapter_type = config.memory_size() == 0 ? rt::adapter::kEga : config.adapter();
    bool known = true;
    switch (adapter_type) {
      case rt::adapter::k8514: set_lines(cursor, insert ? 1 : 14, 15); break;
      case rt::adapter::kVga: set_lines(cursor, insert ? 1 : 14, insert ? 15 : 14); break;
      case rt::adapter::kEga:
        set_lines(cursor, insert ? 1 : 11, insert ? 14 : 12);
        if (insert) cursor.set_attribute(0);
        break;
      case rt::adapter::kCga:
      case rt::adapter::kMonochrome: set_lines(cursor, insert ? 1 : 7, insert ? 8 : 7); break;
      default: known = false;
    }
    if (known) result = VioSetCurType(cursor, 0);
    if (known && adapter_type == rt::adapter::kMonochrome && !insert) {
      VioModeInfo again;
      again.set_length(12);
      result = VioGetMode(again, 0);
      result = VioSetMode(again, 0);
    }
    return result;
  }

 private:
  static void set_lines(VioCursorInfo& cursor, uint16_t start, uint16_t end) {
    cursor.set_start_line(start);
    cursor.set_end_line(end);
  }
};

}  // namespace

std::unique_ptr<rt::Module> make_qxcursor() { return std::make_unique<Qxcursor>(); }

}  // namespace panels
