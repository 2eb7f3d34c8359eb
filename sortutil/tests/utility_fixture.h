// The sort utility under test: a scratch directory made current, the
// console on temporary files (standard input scripted, output captured), and
// a program table with the real modules of a build. A test may put a
// recording bridge in place of __SMFCB to see the three texts the engine
// would receive.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "pvltrix.h"
#include "scratch_dir.h"
#include "smfcb.h"

namespace sortutil::testing {

// What the recording bridge saw in its last call, and what it answers.
struct BridgeLog {
  int calls = 0;
  std::string input_list;
  std::string output_name;
  std::string control_text;
  uint16_t answer_status = 0;
  uint32_t answer_count = 0;
};
inline BridgeLog& bridge_log() {
  static BridgeLog log;
  return log;
}

// __SMFCB with its measuring and its results, but the engine call recorded.
class RecordingSmfcb : public Smfcb {
 public:
  RecordingSmfcb() : Smfcb(engine::EarlierBuild::dos) {}

 protected:
  uint16_t call_engine(const EngineTexts& texts, uint32_t* count, uint16_t* status) override {
    BridgeLog& log = bridge_log();
    ++log.calls;
    auto text = [](std::span<const uint8_t> t) { return std::string(t.begin(), t.end()); };
    log.input_list = text(texts.input_list);
    log.output_name = text(texts.output_name);
    log.control_text = text(texts.control_text);
    *count = log.answer_count;
    *status = log.answer_status;
    return log.answer_status;
  }
};
inline std::unique_ptr<rt::Module> make_recording_smfcb() { return std::make_unique<RecordingSmfcb>(); }

class UtilityTest : public ::testing::Test {
 protected:
  explicit UtilityTest(const UtilityBuild& build = kVeltrix) {
    bridge_log() = BridgeLog{};
    add_utility_modules(programs, build);
    rt::set_console_streams(in.get(), out.get());
  }
  ~UtilityTest() override { rt::set_console_streams(nullptr, nullptr); }

  // Puts the recording bridge behind "__SMFCB".
  void record_engine_calls() { programs.add("__SMFCB", make_recording_smfcb); }

  // The main program's object, loaded as the first CALL would load it.
  Pvltrix& utility() { return *static_cast<Pvltrix*>(programs.load("_PVLTRIX")); }
  ProgramState& state() { return utility().state(); }

  std::string field(SortField f) {
    std::span<char> text = state().field(f);
    return std::string(text.begin(), text.end());
  }
  void set_field(SortField f, std::string_view text) {
    std::span<char> area = state().field(f);
    std::fill(area.begin(), area.end(), ' ');
    std::copy_n(text.begin(), std::min(text.size(), area.size()), area.begin());
  }

  // The console: what the program will read, and what it wrote.
  void answer(const std::string& typed) {
    std::fputs(typed.c_str(), in.get());
    std::rewind(in.get());
  }
  std::string console() {
    std::fflush(out.get());
    std::rewind(out.get());
    std::string text;
    for (int c = std::fgetc(out.get()); c != EOF; c = std::fgetc(out.get())) text.push_back(static_cast<char>(c));
    return text;
  }

  // Runs the utility as the run time enters it, with this command tail; the
  // result is the program's RETURN-CODE.
  int run(std::string_view command_tail) {
    rt::set_command_line(command_tail);
    return programs.call("_PVLTRIX", {});
  }

  rt::testing::ScratchDir dir;  // first, so that it is removed last
  std::unique_ptr<FILE, int (*)(FILE*)> in{std::tmpfile(), std::fclose};
  std::unique_ptr<FILE, int (*)(FILE*)> out{std::tmpfile(), std::fclose};
  rt::ProgramTable programs;
};

// A text padded with blanks to a width.
inline std::string padded(std::string_view text, std::size_t width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

}  // namespace sortutil::testing
