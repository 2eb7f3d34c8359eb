#include "zembak.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "byte_order.h"
#include "program_library.h"
#include "temp_dir.h"
#include "sort_engine.h"

namespace {

// A stand-in for S_1RAAT that records what ZEMBAK handed it and answers as
// told.
struct FakeEngine {
  uint16_t op = 0;
  uint16_t length_in = 0;
  uint16_t status_seen = 0xFFFF;
  uint16_t caller_status_seen = 0xFFFF;  // the caller's status item during the call
  const uint8_t* caller_status = nullptr;
  std::string record;                    // written by a RETURN
  uint16_t answer = 0;
} fake;

uint16_t fake_entry(uint16_t op, void* area, uint16_t* length, uint16_t* status) {
  fake.op = op;
  fake.length_in = *length;
  fake.status_seen = *status;
  if (fake.caller_status != nullptr) fake.caller_status_seen = common::load_u16_le(fake.caller_status);
  if (op == RECORD_OP_RETURN && fake.answer == STATUS_OK) {
    std::memcpy(area, fake.record.data(), fake.record.size());
    *length = static_cast<uint16_t>(fake.record.size());
  }
  *status = fake.answer;
  return fake.answer;
}

std::unique_ptr<rt::Module> make_fake_zembak() { return std::make_unique<zembak::Zembak1>(fake_entry); }

// The four items as a COBOL caller has them.
struct Call : ::testing::Test {
  rt::ProgramTable programs;
  std::array<uint8_t, 2> op{}, length{}, status{};
  std::array<uint8_t, 8> area{};

  Call() {
    programs.add(zembak::kCallName, make_fake_zembak);
    fake = FakeEngine{};
    fake.caller_status = status.data();
    area.fill('.');
  }
  int call(uint16_t operation, uint16_t len, std::size_t area_size = 8) {
    common::store_u16_le(op.data(), operation);
    common::store_u16_le(length.data(), len);
    common::store_u16_le(status.data(), 0x5555);
    return programs.call("ZEMBAK", {rt::Item(op), rt::Item(area.data(), area_size), rt::Item(length), rt::Item(status)});
  }
  uint16_t length_item() const { return common::load_u16_le(length.data()); }
  uint16_t status_item() const { return common::load_u16_le(status.data()); }
};

TEST_F(Call, ForwardsTheOperationAndReturnsTheStatus) {
  fake.answer = 0;
  EXPECT_EQ(call(RECORD_OP_OPEN, 5), 0);
  EXPECT_EQ(fake.op, RECORD_OP_OPEN);
  EXPECT_EQ(fake.length_in, 5);
  EXPECT_EQ(fake.status_seen, 0);
  EXPECT_EQ(fake.caller_status_seen, 0);  // set to 0 before the engine runs

  fake.answer = STATUS_NOT_OPEN;
  EXPECT_EQ(call(RECORD_OP_RELEASE, 1), STATUS_NOT_OPEN);
  EXPECT_EQ(status_item(), STATUS_NOT_OPEN);
  EXPECT_EQ(programs.return_code(), STATUS_NOT_OPEN);
}

TEST_F(Call, TheOperationIsLittleEndian) {
  op = {1, 0};
  programs.call("ZEMBAK", {rt::Item(op), rt::Item(area), rt::Item(length), rt::Item(status)});
  EXPECT_EQ(fake.op, 1);
  op = {0, 1};
  programs.call("ZEMBAK", {rt::Item(op), rt::Item(area), rt::Item(length), rt::Item(status)});
  EXPECT_EQ(fake.op, 256);
}

TEST_F(Call, ReturnFillsTheAreaAndTheLength) {
  fake.record = "ABC";
  EXPECT_EQ(call(RECORD_OP_RETURN, 0), 0);
  EXPECT_EQ(std::string(area.begin(), area.end()), "ABC.....");
  EXPECT_EQ(length_item(), 3);

  // At the end of the data the area and the length stay as they are.
  fake.answer = STATUS_END_OF_DATA;
  area.fill('.');
  EXPECT_EQ(call(RECORD_OP_RETURN, 3), STATUS_END_OF_DATA);
  EXPECT_EQ(std::string(area.begin(), area.end()), "........");
  EXPECT_EQ(length_item(), 3);
}

TEST_F(Call, StaysInsideTheCallersItems) {
  // A record longer than the area is cut at the area; the length tells all.
  fake.record = "ABCDEFGHIJ";
  EXPECT_EQ(call(RECORD_OP_RETURN, 0, 4), 0);
  EXPECT_EQ(std::string(area.begin(), area.end()), "ABCD....");
  EXPECT_EQ(length_item(), 10);
  // The engine never reads past the area.
  call(RECORD_OP_RELEASE, 100, 6);
  EXPECT_EQ(fake.length_in, 6);
  call(RECORD_OP_OPEN, 100, 8);
  EXPECT_EQ(fake.length_in, 8);
}

TEST_F(Call, MissingItemsGiveABadOperation) {
  fake.op = 9;
  programs.call("ZEMBAK", {});
  EXPECT_EQ(fake.op, 0);  // which the engine refuses with 260
  uint8_t one = 1;
  programs.call("ZEMBAK", {rt::item(one)});  // a one-byte operation item
  EXPECT_EQ(fake.op, 0);
}

// ZEMBAK as a library exports it: items by address, without sizes.
TEST(ProgramLibrary, CallsTheProgramWithItemsByAddress) {
  zembak::ProgramLibrary library(zembak::kWindowsProgramId, make_fake_zembak);
  fake = FakeEngine{};
  fake.record = std::string(300, 'R');  // longer than any item a caller sized
  std::array<uint8_t, 2> op{RECORD_OP_RETURN, 0}, length{0, 0}, status{0x55, 0x55};
  std::array<uint8_t, 400> area{};
  EXPECT_EQ(library.call(op.data(), area.data(), length.data(), status.data()), 0);
  EXPECT_EQ(fake.op, RECORD_OP_RETURN);
  EXPECT_EQ(common::load_u16_le(length.data()), 300);
  EXPECT_EQ(std::string(area.begin(), area.begin() + 301), std::string(300, 'R') + '\0');

  // The engine is handed the length given, read from the caller's area.
  common::store_u16_le(op.data(), RECORD_OP_RELEASE);
  common::store_u16_le(length.data(), 350);
  library.call(op.data(), area.data(), length.data(), status.data());
  EXPECT_EQ(fake.length_in, 350);

  fake.answer = STATUS_NOT_OPEN;
  EXPECT_EQ(library.call(op.data(), area.data(), length.data(), status.data()), STATUS_NOT_OPEN);
  EXPECT_EQ(common::load_u16_le(status.data()), STATUS_NOT_OPEN);
  library.call(nullptr, nullptr, nullptr, nullptr);  // no items: operation 0
  EXPECT_EQ(fake.op, 0);
}

TEST(ProgramLibrary, CancelsByCallNameOrProgramId) {
  zembak::ProgramLibrary library(zembak::kWindowsProgramId, make_fake_zembak);
  std::array<uint8_t, 2> op{RECORD_OP_CLOSE, 0}, length{}, status{};
  std::array<uint8_t, 8> area{};
  struct Case {
    const char* name;
    bool cancels;
  } cases[] = {{"ZEMBAK", true}, {"zembak1w", true}, {"ZEMBAK1W  ", true}, {"ZEMBAK1", false}, {"OTHER", false},
               {"", false}, {nullptr, false}};
  for (const Case& c : cases) {
    library.call(op.data(), area.data(), length.data(), status.data());
    ASSERT_TRUE(library.loaded());
    library.cancel(c.name);
    EXPECT_EQ(library.loaded(), !c.cancels) << (c.name ? c.name : "null");
  }
  library.end_run();
  EXPECT_FALSE(library.loaded());
}

// ZEMBAK as the main program ends the run with the status as exit code.
TEST(ZembakDeathTest, AsMainProgramItEndsTheRun) {
  struct Case {
    uint16_t status;
    int exit_code;
  };
  for (Case c : {Case{STATUS_BAD_OPERATION, 255}, Case{STATUS_END_OF_DATA, 1}}) {
    EXPECT_EXIT(
        {
          rt::ProgramTable programs;
          programs.add(zembak::kCallName, make_fake_zembak);
          fake = FakeEngine{};
          fake.answer = c.status;
          programs.run();
          std::exit(0);  // not reached: the main program's EXIT PROGRAM ends the run
        },
        ::testing::ExitedWithCode(c.exit_code), "");
  }
}

}  // namespace

namespace {

// Through the process's engine: the record-level sort seen from a caller of
// ZEMBAK, in a scratch directory (the engine probes and works in the current
// directory).
struct ThroughTheEngine : ::testing::Test {
  common::testing::TempDir scratch{"korax-zembak"};
  common::testing::ScopedCurrentDir current{scratch.path()};
  rt::ProgramTable programs;
  std::array<uint8_t, 2> op{}, length{}, status{};
  std::array<uint8_t, 32> area{};

  ThroughTheEngine() { zembak::add_zembak(programs); }
  // One call; the record area holds text and length its size.
  int call(uint16_t operation, const std::string& text = "") {
    common::store_u16_le(op.data(), operation);
    std::copy(text.begin(), text.end(), area.begin());
    common::store_u16_le(length.data(), static_cast<uint16_t>(text.size()));
    int rc = programs.call("ZEMBAK", {rt::Item(op), rt::Item(area), rt::Item(length), rt::Item(status)});
    EXPECT_EQ(rc, common::load_u16_le(status.data()));  // RETURN-CODE is the status
    return rc;
  }
  std::string returned() const { return std::string(area.begin(), area.begin() + common::load_u16_le(length.data())); }
};

TEST_F(ThroughTheEngine, SortsReleasedRecords) {
  ASSERT_EQ(call(RECORD_OP_OPEN, "SORT(1,1,CHA,A)"), STATUS_OK);
  for (const char* record : {"B", "A", "C"}) EXPECT_EQ(call(RECORD_OP_RELEASE, record), STATUS_OK);
  for (const char* expected : {"A", "B", "C"}) {
    EXPECT_EQ(call(RECORD_OP_RETURN), STATUS_OK);
    EXPECT_EQ(returned(), expected);
  }
  EXPECT_EQ(call(RECORD_OP_RETURN), STATUS_END_OF_DATA);
  EXPECT_EQ(call(RECORD_OP_RETURN), STATUS_NOT_OPEN);
}

TEST_F(ThroughTheEngine, AnOperationStoredHighByteFirstIsRefused) {
  op = {0, 1};
  common::store_u16_le(length.data(), 0);
  EXPECT_EQ(programs.call("ZEMBAK", {rt::Item(op), rt::Item(area), rt::Item(length), rt::Item(status)}),
            STATUS_BAD_OPERATION);
  EXPECT_EQ(common::load_u16_le(status.data()), STATUS_BAD_OPERATION);
}

}  // namespace
