// PNXKBD's wait for a keystroke and QXCURSOR's cursor shapes by adapter.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "panel_fixture.h"
#include "vio.h"

namespace panels::testing {
namespace {

TEST_F(PnxsioTest, PnxkbdReturnsWhenAKeyIsWaitingAndLeavesIt) {
  screen.push_keys("{wait}{wait}{wait}q");
  EXPECT_EQ(programs.call("PNXKBD", rt::Params()), 0);
  EXPECT_EQ(screen.key_polls(), 4);
  EXPECT_EQ(screen.keys_left(), 1u);
  EXPECT_EQ(programs.call("PNXKBD", rt::Params()), 0);  // at once: the key is still there
  EXPECT_EQ(screen.key_polls(), 5);
  EXPECT_EQ(rt::rt_read_key().character, 'q');
}

struct ShapeCase {
  uint16_t adapter;
  uint32_t memory;
  char mode;
  uint16_t start, end, attribute;
};

TEST_F(PnxsioTest, QxcursorChoosesTheLinesByAdapterAndMode) {
  // The attribute stays as read (0x0101), but for the EGA's insert shape,
  // which sets it to 0 (visible).
  const ShapeCase cases[] = {
      {rt::adapter::k8514, 1u << 20, 'I', 1, 15, 0x0101},  {rt::adapter::k8514, 1u << 20, '0', 14, 15, 0x0101},
      {rt::adapter::kVga, 1u << 18, 'I', 1, 15, 0x0101},   {rt::adapter::kVga, 1u << 18, '0', 14, 14, 0x0101},
      {rt::adapter::kVga, 1u << 18, 'i', 14, 14, 0x0101},  // compared exactly: lower case is overtype
      {rt::adapter::kEga, 1u << 17, 'I', 1, 14, 0},   {rt::adapter::kEga, 1u << 17, '0', 11, 12, 0x0101},
      {rt::adapter::kCga, 16384, 'I', 1, 8, 0x0101},  {rt::adapter::kCga, 16384, '0', 7, 7, 0x0101},
      {rt::adapter::kMonochrome, 4096, 'I', 1, 8, 0x0101}, {rt::adapter::kMonochrome, 4096, '0', 7, 7, 0x0101},
      // No memory size reported: the EGA's shapes, whatever the adapter.
      {rt::adapter::kVga, 0, 'I', 1, 14, 0},          {rt::adapter::kMonochrome, 0, '0', 11, 12, 0x0101},
      // An adapter not in the table: the cursor stays as it was.
      {5, 1u << 18, 'I', 3, 9, 0x0101},
  };
  for (const ShapeCase& c : cases) {
    screen.set_video_config(rt::VideoConfig{c.adapter, 1, c.memory});
    rt::vio::VioCursorInfo before;
    before.set_start_line(3);
    before.set_end_line(9);
    before.set_attribute(0x0101);
    rt::vio::VioSetCurType(before, 0);

    uint8_t mode = static_cast<uint8_t>(c.mode);
    std::array<uint8_t, 2> result = {0xFF, 0xFF};
    std::vector<rt::Item> params = {rt::Item(&mode, 1), rt::Item(result)};
    EXPECT_EQ(programs.call("QXCURSOR", params), 0);
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[1], 0);
    const rt::CursorShape& shape = image().cursor_shape;
    EXPECT_EQ(shape.start_line, c.start) << c.adapter << " " << c.mode << " " << c.memory;
    EXPECT_EQ(shape.end_line, c.end) << c.adapter << " " << c.mode << " " << c.memory;
    EXPECT_EQ(shape.attribute, c.attribute) << c.adapter << " " << c.mode << " " << c.memory;
  }
}

}  // namespace
}  // namespace panels::testing
