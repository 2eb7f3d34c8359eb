// Runs control texts through a fresh engine of either level: the state is
// reset as a job resets it, then the statements are parsed and validated.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "fault_services.h"

namespace engine {

// The test services, also noting the share mode of every read-only open.
class RecordingServices : public testing::FaultInjectingServices {
 public:
  FileHandle open_read(const char* name, uint16_t share_mode) override {
    share_modes.push_back(share_mode);
    opened.emplace_back(name);
    return FaultInjectingServices::open_read(name, share_mode);
  }
  // The share modes of the read-only opens of one file, in order.
  std::vector<uint16_t> share_modes_of(const std::string& name) const {
    std::vector<uint16_t> modes;
    for (size_t i = 0; i < opened.size(); ++i) {
      if (opened[i] == name) modes.push_back(share_modes[i]);
    }
    return modes;
  }
  std::vector<uint16_t> share_modes;
  std::vector<std::string> opened;  // the name of each open, beside its share mode
};

class ParseFixture : public ::testing::Test {
 protected:
  // A new engine with the control text, reset and ready to parse. Tests that
  // need another starting state (a record-level open) change it before run().
  Engine& prepare(std::string_view control, EngineVariant variant = kLaterDos) {
    engine_ = std::make_unique<Engine>(services, variant);
    text_.assign(control);
    engine_->control_text = reinterpret_cast<const uint8_t*>(text_.data());
    engine_->control_length = static_cast<uint32_t>(text_.size());
    engine_->reset_engine_state();
    return *engine_;
  }

  uint16_t run() {
    bool ok = engine_->parse_control_statements();
    EXPECT_EQ(ok, engine_->status == 0) << text_;
    EXPECT_EQ(engine_->step_failed, ok ? 0 : 1) << text_;
    return engine_->status;
  }

  uint16_t parse(std::string_view control, EngineVariant variant = kLaterDos) {
    prepare(control, variant);
    return run();
  }

  Engine& e() { return *engine_; }

  RecordingServices services;

 private:
  std::unique_ptr<Engine> engine_;
  std::string text_;
};

// Lines "NNNN\r\n" of 6 bytes each, from 0 up to n - 1 or from n - 1 down to 0.
inline std::string numbered_lines(int n, bool ascending) {
  std::string out;
  char line[16];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "%04d\r\n", ascending ? i : n - 1 - i);
    out += line;
  }
  return out;
}

// The text repeated n times, joined by sep.
inline std::string repeat(std::string_view item, int n, std::string_view sep = ",") {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += sep;
    out += item;
  }
  return out;
}

}  // namespace engine
