// The bridge __SMFCB: each text measured to its first '/', the count and the
// status handed back least significant byte first, RETURN-CODE, and a real
// run of the earlier engine level through it.
#include <array>
#include <string>

#include "utility_fixture.h"

namespace sortutil::testing {
namespace {

using common::testing::read_file;
using common::testing::write_file;

std::vector<uint8_t> bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// No case returns more than 4095, the ceiling of the measure: 5000 characters without a slash give
// 4095, and so does a slash that stands right after 4095 characters. A text without a slash counts
// whole, here 8.
TEST(SlashTerminatedLength, CountsUpToTheFirstSlash) {
  struct Case {
    std::string text;
    uint16_t length;
  };
  const Case cases[] = {
      {"A.DAT/", 5},
      {"/", 0},
      {"A/B/C", 1},
      {"NO SLASH", 8},  // never beyond the item
      {std::string(5000, 'x'), 4095},
      {std::string(4095, 'x') + "/", 4095},
      {std::string(4094, 'x') + "/", 4094},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(slash_terminated_length(bytes(c.text)), c.length) << c.text.size();
}

class Bridge : public UtilityTest {};

// The answers have a different value in each byte, so a swapped byte order would show: 0x01020304
// must arrive as 04 03 02 01 and 0x1234 as 34 12.
TEST_F(Bridge, HandsTheMeasuredTextsToTheEngineAndTheResultsBack) {
  record_engine_calls();
  bridge_log().answer_status = 0x1234;
  bridge_log().answer_count = 0x01020304;
  // The explicit length 16 keeps the NUL and the three blanks behind the slash; built from the
  // bare literal, the string would end at the NUL. None of these bytes may reach the engine.
  std::vector<uint8_t> inputs = bytes(std::string("A.DAT+B.DAT/\0   ", 16));
  std::vector<uint8_t> output = bytes(std::string("C.DAT/\0", 7));
  std::vector<uint8_t> control = bytes("S(1,6,C,A)   / ignored");
  std::array<uint8_t, 4> count{};
  std::array<uint8_t, 2> status{};
  const int rc = programs.call(
      "__SMFCB", {rt::Item(inputs), rt::Item(output), rt::Item(control), rt::item(count), rt::item(status)});
  EXPECT_EQ(rc, 0x1234);
  EXPECT_EQ(bridge_log().input_list, "A.DAT+B.DAT");
  EXPECT_EQ(bridge_log().output_name, "C.DAT");
  EXPECT_EQ(bridge_log().control_text, "S(1,6,C,A)   ");
  EXPECT_EQ(count, (std::array<uint8_t, 4>{0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(status, (std::array<uint8_t, 2>{0x34, 0x12}));
}

// R(00003) cuts the nine bytes into three records, hence the count of 3 and the output AAABBBCCC.
// The file is written as in.dat but asked for as IN.DAT.
TEST_F(Bridge, RunsTheEarlierEngineLevelOnFilesFoundWhateverTheirCase) {
  write_file("in.dat", "CCCBBBAAA");
  std::vector<uint8_t> inputs = bytes("IN.DAT/");
  std::vector<uint8_t> output = bytes("out.dat/");
  std::vector<uint8_t> control = bytes("S(1,3,C,A) R(00003) /");
  std::array<uint8_t, 4> count{};
  // Starting from FF FF, the zeros checked below can only have been written by the call.
  std::array<uint8_t, 2> status{0xFF, 0xFF};
  const int rc = programs.call(
      "__SMFCB", {rt::Item(inputs), rt::Item(output), rt::Item(control), rt::item(count), rt::item(status)});
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(status, (std::array<uint8_t, 2>{0, 0}));
  EXPECT_EQ(count, (std::array<uint8_t, 4>{3, 0, 0, 0}));
  EXPECT_EQ(read_file("out.dat"), "AAABBBCCC");

  // A failed run: its status is RETURN-CODE too.
  std::vector<uint8_t> missing = bytes("NONE.DAT/");
  const int failed = programs.call(
      "__SMFCB", {rt::Item(missing), rt::Item(output), rt::Item(control), rt::item(count), rt::item(status)});
  EXPECT_NE(failed, 0);
  // Puts the status together again from its low and high byte before comparing it with the return
  // code.
  EXPECT_EQ(status[0] | (status[1] << 8), failed);
}

}  // namespace
}  // namespace sortutil::testing
