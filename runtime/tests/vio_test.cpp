// The video calls over the screen services.
#include "vio.h"

#include <gtest/gtest.h>

#include "screen_memory.h"

namespace rt::vio {
namespace {

// The video calls take no device argument; the scope supplies the in-memory screen that they
// reach.
class VioTest : public ::testing::Test {
 protected:
  MemoryScreenScope scope;
};

TEST_F(VioTest, ConfigurationFillsWhatTheLengthAsksFor) {
  scope.device().set_video_config(VideoConfig{adapter::kEga, 2, 131072});
  VioConfigInfo full;
  full.set_length(10);
  EXPECT_EQ(VioGetConfig(kConfigCurrent, full, 0), kNoError);
  EXPECT_EQ(full.adapter(), adapter::kEga);
  EXPECT_EQ(full.display(), 2);
  EXPECT_EQ(full.memory_size(), 131072u);

  VioConfigInfo short_record;
  // Six bytes end after the display type, so the memory size keeps the zero it was built with.
  short_record.set_length(6);
  EXPECT_EQ(VioGetConfig(kConfigCurrent, short_record, 0), kNoError);
  EXPECT_EQ(short_record.adapter(), adapter::kEga);
  EXPECT_EQ(short_record.memory_size(), 0u);

  // Each of these calls has one wrong argument, so each error code is tied to its own check. A new
  // record has length 0.
  EXPECT_EQ(VioGetConfig(kConfigCurrent, full, 1), kErrorInvalidHandle);
  EXPECT_EQ(VioGetConfig(2, full, 0), kErrorInvalidParms);
  VioConfigInfo no_length;
  EXPECT_EQ(VioGetConfig(kConfigCurrent, no_length, 0), kErrorInvalidLength);
}

TEST_F(VioTest, ModeReportsTheTextScreenAndSwitchesRows) {
  VioModeInfo mode;
  mode.set_length(12);
  ASSERT_EQ(VioGetMode(mode, 0), kNoError);
  EXPECT_EQ(mode.type(), 1);
  EXPECT_EQ(mode.colour_bits(), 4);
  EXPECT_EQ(mode.columns(), 80);
  EXPECT_EQ(mode.rows(), 25);

  // The record still holds the length, type and columns from VioGetMode, which VioSetMode checks,
  // so only the row count changes.
  mode.set_rows(43);
  EXPECT_EQ(VioSetMode(mode, 0), kNoError);
  EXPECT_EQ(scope.device().image().rows, 43);
  mode.set_rows(50);
  EXPECT_EQ(VioSetMode(mode, 0), kErrorMode);
  EXPECT_EQ(scope.device().image().rows, 43);
  EXPECT_EQ(VioSetMode(mode, 3), kErrorInvalidHandle);
}

TEST_F(VioTest, CursorTypeRoundTripsAndHides) {
  rt_set_cursor(2, 2);
  VioCursorInfo cursor;
  ASSERT_EQ(VioGetCurType(cursor, 0), kNoError);
  EXPECT_EQ(cursor.start_line(), 14);  // the VGA's normal underline
  EXPECT_EQ(cursor.end_line(), 15);
  EXPECT_EQ(cursor.width(), 1);
  EXPECT_EQ(cursor.attribute(), 0);

  cursor.set_start_line(1);
  ASSERT_EQ(VioSetCurType(cursor, 0), kNoError);
  EXPECT_EQ(scope.device().image().cursor_style(), CursorStyle::block);
  cursor.set_attribute(kCursorHiddenAttribute);
  ASSERT_EQ(VioSetCurType(cursor, 0), kNoError);
  EXPECT_EQ(scope.device().image().cursor_style(), CursorStyle::hidden);
  // A new record starts as zeros, so the hidden attribute read into it must have come from the
  // screen.
  VioCursorInfo again;
  VioGetCurType(again, 0);
  EXPECT_EQ(again.attribute(), kCursorHiddenAttribute);
}

}  // namespace
}  // namespace rt::vio
