/*
 * Checks how a program table finds modules by name, builds them through registered factories,
 * enters them and ends the run. Each small module here makes one effect visible through the result
 * of its entry, its first parameter or the error stream. A result goes from entry back through
 * call and also stays in the table as the return code, where a calling module can read it. Cancel
 * and the end of the run both go through second_entry, which Counter tallies in a variable shared
 * by several tests. Cases that end the process run as death tests, in a child process.
 */
#include "program_table.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "library_routines.h"
#include "working_storage.h"

namespace {

// Outlives every table, so a test that checks it must set it to 0 first; an earlier test in the
// same process may have left a count.
int cancels = 0;

// A module whose data counts its calls: shows data kept between calls and
// reset by CANCEL.
class Counter : public rt::Module {
 public:
  // The result is ten times the call number, so 10 means a newly built object and 20 one that was
  // kept. Caller and Main pass no parameters, hence the check before params[0].
  int entry(rt::Params params) override {
    ++calls_;
    if (!params.empty()) params[0][0] = static_cast<uint8_t>(calls_);
    return calls_ * 10;
  }
  void second_entry() override { ++cancels; }

 private:
  // Nothing sets this back, so a count that restarts proves that a new object was built.
  int calls_ = 0;
};

std::unique_ptr<rt::Module> make_counter() { return std::make_unique<Counter>(); }

TEST(ProgramTable, KeepsDataUntilCancel) {
  rt::ProgramTable table;
  table.add("COUNTER", make_counter);
  uint8_t out = 0;
  EXPECT_EQ(table.call("COUNTER", {rt::item(out)}), 10);
  // Lower case and the trailing space are normalized away, so this reaches the module already
  // loaded and gives 20, not 10.
  EXPECT_EQ(table.call("counter ", {rt::item(out)}), 20);
  EXPECT_EQ(out, 2);
  cancels = 0;
  table.cancel("COUNTER");
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(table.loaded("COUNTER"));
  EXPECT_EQ(table.call("COUNTER", {rt::item(out)}), 10);
  table.cancel("NOTLOADED");  // ignored
  table.end_run();
  // The call after the cancel loaded a second Counter. Its second entry at the end of the run
  // takes the tally from 1 to 2; the ignored cancel added nothing.
  EXPECT_EQ(cancels, 2);
}

TEST(ProgramTable, ProgramIdsAreUpperCaseAndAtMostEightCharacters) {
  EXPECT_EQ(rt::normalize_program_id("absearch"), "ABSEARCH");
  EXPECT_EQ(rt::normalize_program_id("LONGERNAME"), "LONGERNA");
  EXPECT_EQ(rt::normalize_program_id("PNXSIO  "), "PNXSIO");
}

// Working storage: zero bytes or spaces at the first entry after load and
// after CANCEL; the module's constructor sets stated initial values.
struct Items {
  char text[4];
  uint16_t number;
};
class ZeroModule : public rt::Module {
 public:
  int entry(rt::Params params) override {
    // The copy comes before the write below, so the caller sees what the previous entry left. The
    // caller's item must hold at least sizeof(Items) bytes.
    std::copy_n(reinterpret_cast<uint8_t*>(&*ws_), sizeof(Items), params[0].begin());
    ws_->text[0] = 'X';  // left for the next entry
    return 0;
  }

 private:
  rt::WorkingStorage<Items> ws_;
};
class SpaceModule : public rt::Module {
 public:
  // The member is filled with spaces before this body runs, so the 7 replaces two space bytes.
  // Without it the number would read 0x2020, which is 8224.
  SpaceModule() { ws_->number = 7; }  // an item with an initial value
  int entry(rt::Params params) override {
    std::copy_n(reinterpret_cast<uint8_t*>(&*ws_), sizeof(Items), params[0].begin());
    ws_->text[0] = 'X';
    return 0;
  }

 private:
  rt::WorkingStorage<Items, rt::InitialData::spaces> ws_;
};

TEST(ProgramTable, WorkingStorageStartsAsZeroBytesOrSpaces) {
  rt::ProgramTable table;
  // The explicit conversion gives the lambda the base pointer as its return type, as make_counter
  // has.
  table.add("ZEROS", [] { return std::unique_ptr<rt::Module>(std::make_unique<ZeroModule>()); });
  table.add("SPACES", [] { return std::unique_ptr<rt::Module>(std::make_unique<SpaceModule>()); });
  Items seen;
  table.call("ZEROS", {rt::item(seen)});
  EXPECT_EQ(std::string(seen.text, 4), std::string(4, '\0'));
  EXPECT_EQ(seen.number, 0);
  table.call("ZEROS", {rt::item(seen)});
  EXPECT_EQ(seen.text[0], 'X');

  table.call("SPACES", {rt::item(seen)});
  EXPECT_EQ(std::string(seen.text, 4), "    ");
  EXPECT_EQ(seen.number, 7);
  table.call("SPACES", {rt::item(seen)});
  EXPECT_EQ(seen.text[0], 'X');
  table.cancel("SPACES");
  table.call("SPACES", {rt::item(seen)});
  EXPECT_EQ(std::string(seen.text, 4), "    ");
}

// A module that calls another and passes on what it left in RETURN-CODE.
class Caller : public rt::Module {
 public:
  // COUNTER's first call leaves 10 in the return code; adding 1 gives the 11 that the test expects
  // both from call and from the table.
  int entry(rt::Params) override {
    rt_call("COUNTER", {});
    return return_code() + 1;
  }
};

TEST(ProgramTable, ReturnCodeOfTheCalleeBecomesTheCallers) {
  rt::ProgramTable table;
  table.add("CALLER", [] { return std::unique_ptr<rt::Module>(std::make_unique<Caller>()); });
  table.add("COUNTER", make_counter);
  EXPECT_EQ(table.call("CALLER", {}), 11);
  EXPECT_EQ(table.return_code(), 11);
  // RETURN-CODE is 16 bits.
  table.set_return_code(-1);
  EXPECT_EQ(table.return_code(), 0xFFFF);
}

TEST(ProgramTable, LibraryRoutinesAreCalledByNameAndSetReturnCode) {
  rt::ProgramTable table;
  char text[6] = {'a', 'b', 'c', '1', 'z', ' '};
  EXPECT_TRUE(table.has("CBL_TOUPPER"));
  // Nothing was added to this table: library routines are found without registration, and in lower
  // case too.
  EXPECT_EQ(table.call("cbl_toupper", {rt::item(text)}), 0);
  EXPECT_EQ(std::string(text, 6), "ABC1Z ");
  uint8_t drive = 'Q';
  table.call("PC_SET_DRIVE", {rt::item(drive)});
  EXPECT_NE(table.return_code(), 0);
  // Library routine names are matched whole, not as eight-character ids.
  EXPECT_FALSE(table.has("CBL_TOUPPERX"));
}

TEST(ProgramTable, OnExceptionCallOfAnUnknownName) {
  rt::ProgramTable table;
  table.set_return_code(5);
  // An unknown name gives an empty optional and leaves the 5 in place, so a caller can tell it
  // from a program that returned a value.
  EXPECT_FALSE(table.try_call("NOSUCH", {}).has_value());
  EXPECT_EQ(table.return_code(), 5);
  table.add("COUNTER", make_counter);
  EXPECT_EQ(table.try_call("COUNTER", {}), 10);
}

TEST(ProgramTableDeathTest, CallOfAnUnknownNameEndsTheRun) {
  EXPECT_EXIT(
      {
        rt::ProgramTable table;
        table.call("nosuch", {});
      },
      ::testing::ExitedWithCode(rt::ProgramTable::kProgramNotFound), "called program not found: NOSUCH");
}

TEST(ProgramTable, ExitCodesAreClampedTo255) {
  struct Case {
    int return_code;
    int exit_code;
  };
  // Clamping differs from keeping the low byte: 256 would then become 0 and look like success, and
  // 10306 would become 66.
  const Case cases[] = {{0, 0}, {12, 12}, {201, 201}, {255, 255}, {256, 255}, {10306, 255}, {65535, 255}, {-1, 255}};
  for (const Case& c : cases) EXPECT_EQ(rt::exit_code_for(c.return_code), c.exit_code) << c.return_code;
}

// Factories take no arguments, so the test hands Main its result through this variable, set before
// run.
int main_result = 0;

// A main program that returns (EXIT PROGRAM in a main program).
class Main : public rt::Module {
 public:
  int entry(rt::Params params) override {
    EXPECT_TRUE(params.empty());
    EXPECT_TRUE(programs().is_main_program(this));
    // Loads COUNTER, so that the end of the run has a second entry to make. The 10 it returns is
    // replaced by main_result.
    rt_call("COUNTER", {});
    return main_result;
  }
};

TEST(ProgramTable, RunEntersTheMainProgramAndEndsTheRun) {
  for (int result : {0, 201, 10306}) {
    rt::ProgramTable table;
    table.add("_MAIN", [] { return std::unique_ptr<rt::Module>(std::make_unique<Main>()); });
    table.add("COUNTER", make_counter);
    main_result = result;
    cancels = 0;
    EXPECT_EQ(table.run(), rt::exit_code_for(result));
    EXPECT_EQ(cancels, 1);  // the second entries ran at the end of the run
    EXPECT_FALSE(table.loaded("COUNTER"));
  }
}

// A module that ends the run from inside a call, and one whose second entry
// reports that it ran.
class Stopper : public rt::Module {
 public:
  // There is no return statement because control does not come back from the stop. The 300 is
  // clamped to exit code 255.
  int entry(rt::Params) override { rt_stop_run(300); }
};
class Reporter : public rt::Module {
 public:
  int entry(rt::Params) override { return 0; }
  // Written to stderr because that is the stream a death test matches its pattern against.
  void second_entry() override { std::fputs("second entry ran", stderr); }
};
// A main program that ends through EXIT PROGRAM.
class ExitingMain : public rt::Module {
 public:
  int entry(rt::Params) override {
    rt_call("REPORTER", {});
    rt_exit_program(12);
    std::fputs("not reached", stderr);
    return 0;
  }
};

TEST(ProgramTableDeathTest, StopRunEndsTheProcessAfterTheSecondEntries) {
  EXPECT_EXIT(
      {
        rt::ProgramTable table;
        table.add("REPORTER", [] { return std::unique_ptr<rt::Module>(std::make_unique<Reporter>()); });
        table.add("STOPPER", [] { return std::unique_ptr<rt::Module>(std::make_unique<Stopper>()); });
        table.call("REPORTER", {});
        table.call("STOPPER", {});
      },
      ::testing::ExitedWithCode(255), "second entry ran");
  // The anchors demand that the text be the whole error output, so a "not reached" from
  // ExitingMain or a repeated second entry would fail the match.
  EXPECT_EXIT(
      {
        rt::ProgramTable table;
        table.add("_MAIN", [] { return std::unique_ptr<rt::Module>(std::make_unique<ExitingMain>()); });
        table.add("REPORTER", [] { return std::unique_ptr<rt::Module>(std::make_unique<Reporter>()); });
        table.run();
      },
      ::testing::ExitedWithCode(12), "^second entry ran$");
}

class ExitingCallee : public rt::Module {
 public:
  // In a called module the code goes back to the caller and the run continues; in ExitingMain the
  // same routine ends the process.
  int entry(rt::Params) override { return rt_exit_program(7); }
};

TEST(ProgramTable, ExitProgramInACalledModuleReturnsToTheCaller) {
  rt::ProgramTable table;
  table.add("CALLEE", [] { return std::unique_ptr<rt::Module>(std::make_unique<ExitingCallee>()); });
  EXPECT_EQ(table.call("CALLEE", {}), 7);
}

}  // namespace

namespace {

TEST(ProgramTable, LoadGivesTheModuleWithoutEnteringIt) {
  rt::ProgramTable table;
  table.add("COUNTER", make_counter);
  rt::Module* m = table.load("COUNTER");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(table.loaded("COUNTER"));
  EXPECT_EQ(&m->programs(), &table);
  uint8_t out = 0;
  // A result of 20 here would mean that load had already entered the module.
  EXPECT_EQ(table.call("COUNTER", {rt::item(out)}), 10);  // the first entry: data as loaded
  EXPECT_EQ(table.load("COUNTER"), m);
  EXPECT_EQ(table.load("NOSUCH"), nullptr);
}

}  // namespace
