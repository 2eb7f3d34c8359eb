#include "program_table.h"

#include <gtest/gtest.h>

namespace {

int cancels = 0;

// A module whose data counts its calls: shows data kept between calls and
// reset by CANCEL.
class Counter : public rt::Module {
 public:
  int entry(rt::Params params) override {
    ++calls_;
    if (!params.empty()) params[0][0] = static_cast<uint8_t>(calls_);
    return calls_ * 10;
  }
  void second_entry() override { ++cancels; }

 private:
  int calls_ = 0;
};

std::unique_ptr<rt::Module> make_counter() { return std::make_unique<Counter>(); }

TEST(ProgramTable, KeepsDataUntilCancel) {
  rt::ProgramTable table;
  table.add("COUNTER", make_counter);
  uint8_t out = 0;
  EXPECT_EQ(table.call("COUNTER", {rt::item(out)}), 10);
  EXPECT_EQ(table.call("counter ", {rt::item(out)}), 20);
  EXPECT_EQ(out, 2);
  cancels = 0;
  table.cancel("COUNTER");
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(table.loaded("COUNTER"));
  EXPECT_EQ(table.call("COUNTER", {rt::item(out)}), 10);
  table.cancel("NOTLOADED");  // ignored
  table.end_run();
  EXPECT_EQ(cancels, 2);
}

TEST(ProgramTable, UnknownProgram) {
  rt::ProgramTable table;
  EXPECT_EQ(table.call("NOSUCH", {}), rt::ProgramTable::kProgramNotFound);
}

TEST(ProgramTable, ProgramIdsAreUpperCaseAndAtMostEightCharacters) {
  EXPECT_EQ(rt::normalize_program_id("absearch"), "ABSEARCH");
  EXPECT_EQ(rt::normalize_program_id("LONGERNAME"), "LONGERNA");
  EXPECT_EQ(rt::normalize_program_id("PNXSIO  "), "PNXSIO");
}

}  // namespace
